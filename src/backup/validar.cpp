// tarvona-validar BANCO: the engine's own check of a database file, run apart from the program that
// asks, so that a damaged file that crashes the engine ends only this process. Exit 0: sound; 1:
// damaged, with the engine's report; 2: not checked.
#include "data/validacao.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fputs("uso: tarvona-validar BANCO\n", stderr);
        return 2;
    }
    if (!QFileInfo(args[0]).isFile()) {
        std::fprintf(stderr, "O banco %s não é um arquivo.\n", args[0].toLocal8Bit().constData());
        return 2;
    }
#ifdef TARVONA_TEST_HOOKS
    // Test hook: the engine dying on a damaged file, at will.
    if (qgetenv("TARVONA_TESTE_ETAPA") == "validacao")
        std::raise(SIGKILL);
#endif
    const QString failure = tarvona::data::validationFailure(args[0]);
    if (!failure.isEmpty()) {
        std::fputs(failure.left(16000).toUtf8().constData(), stdout);
        std::fputs("\n", stdout);
    }
    std::fflush(stdout);
    // Ended here, without the normal way out: that unloads the engine while its own threads still
    // run, which now and then crashes and would turn a sound file into a refusal.
    ::_exit(failure.isEmpty() ? 0 : 1);
}
