#include "core/versao.h"

#include "versao_gerada.h"

#include <cstdio>
#include <cstring>

namespace tarvona {

const char* versao() {
    return TARVONA_VERSAO;
}

bool respondeVersao(int argc, char** argv, const char* programa) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s %s\n", programa, versao());
            return true;
        }
    return false;
}

} // namespace tarvona
