// The Debian package as the recipe builds it, read the way dpkg and the archive's checker read it.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

class TestPacote : public QObject {
    Q_OBJECT

    const QString m_deb = QStringLiteral(TARVONA_DEB);
    QTemporaryDir m_raiz; // the package's files, unpacked
    // path -> "mode owner" as dpkg-deb -c lists them ("-rwxr-xr-x root/root").
    QMap<QString, QString> m_arquivos;

    struct Saida {
        int status;
        QString out;
    };
    static Saida roda(const QString& programa, const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, args);
        if (!p.waitForFinished(300000))
            return {-1, QStringLiteral("%1 não terminou").arg(programa)};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2,
                QString::fromLocal8Bit(p.readAll())};
    }
    QString campo(const QString& nome) const { return roda("dpkg-deb", {"-f", m_deb, nome}).out.trimmed(); }
    QStringList depends() const {
        QStringList nomes;
        for (const QString& d : campo("Depends").split(QLatin1Char(','), Qt::SkipEmptyParts))
            nomes << d.trimmed().section(QLatin1Char(' '), 0, 0);
        return nomes;
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(m_deb), qPrintable(m_deb));
        const Saida c = roda("dpkg-deb", {"-c", m_deb});
        QCOMPARE(c.status, 0);
        for (const QString& linha : c.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList partes = linha.simplified().split(QLatin1Char(' '));
            QVERIFY2(partes.size() >= 6, qPrintable(linha));
            QString path = partes[5];
            if (path.startsWith(QLatin1String("./")))
                path = path.mid(1);
            m_arquivos.insert(path, partes[0] + QLatin1Char(' ') + partes[1]);
        }
        QCOMPARE(roda("dpkg-deb", {"-x", m_deb, m_raiz.path()}).status, 0);
    }

    // What a shop needs is there, with the mode it needs.
    void contents_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("modo");
        for (const char* p : {"tarvona", "tarvona-backup", "tarvona-verificar", "tarvona-servidor"}) {
            QTest::addRow("%s", p) << QStringLiteral("/usr/bin/%1").arg(p) << "-rwxr-xr-x";
            QTest::addRow("%s(1)", p) << QStringLiteral("/usr/share/man/man1/%1.1.gz").arg(p) << "-rw-r--r--";
        }
        QTest::addRow("tarvona-validar") << "/usr/libexec/tarvona/tarvona-validar"
                                         << "-rwxr-xr-x";
        const QString id = QStringLiteral("br.com.tarvona.Tarvona");
        QTest::addRow("menu") << "/usr/share/applications/" + id + ".desktop"
                              << "-rw-r--r--";
        QTest::addRow("AppStream") << "/usr/share/metainfo/" + id + ".metainfo.xml"
                                   << "-rw-r--r--";
        QTest::addRow("ícone SVG") << "/usr/share/icons/hicolor/scalable/apps/" + id + ".svg"
                                   << "-rw-r--r--";
        for (int s : {16, 24, 32, 48, 64, 128, 256})
            QTest::addRow("ícone %d", s)
                << QStringLiteral("/usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(s).arg(id)
                << "-rw-r--r--";
        QTest::addRow("serviço") << "/usr/lib/systemd/user/tarvona-backup.service"
                                 << "-rw-r--r--";
        QTest::addRow("timer") << "/usr/lib/systemd/user/tarvona-backup.timer"
                               << "-rw-r--r--";
        QTest::addRow("copyright") << "/usr/share/doc/tarvona/copyright"
                                   << "-rw-r--r--";
        QTest::addRow("changelog") << "/usr/share/doc/tarvona/changelog.gz"
                                   << "-rw-r--r--";
    }
    void contents() {
        QFETCH(QString, path);
        QFETCH(QString, modo);
        QVERIFY2(m_arquivos.contains(path), qPrintable(path + " falta no pacote"));
        QCOMPARE(m_arquivos.value(path), modo + " root/root");
    }

    // Nothing else: only the four programs under /usr/bin (no generator, benchmark or test), nothing
    // outside /usr, nothing writable by others or setuid, every folder 0755, everything root's.
    void nothingElse() {
        QStringList programas;
        for (auto it = m_arquivos.cbegin(); it != m_arquivos.cend(); ++it) {
            const QString& path = it.key();
            const QString modo = it.value().section(QLatin1Char(' '), 0, 0);
            QVERIFY2(path == "/" || path.startsWith("/usr/"), qPrintable(path));
            QVERIFY2(it.value().endsWith(" root/root"), qPrintable(path + ' ' + it.value()));
            if (modo.startsWith('d'))
                QVERIFY2(modo == "drwxr-xr-x", qPrintable(path + ' ' + modo));
            else
                QVERIFY2(modo == "-rwxr-xr-x" || modo == "-rw-r--r--", qPrintable(path + ' ' + modo));
            if (path.startsWith("/usr/bin/") && !modo.startsWith('d'))
                programas << path.mid(9);
        }
        programas.sort();
        QCOMPARE(programas,
                 (QStringList{"tarvona", "tarvona-backup", "tarvona-servidor", "tarvona-verificar"}));
    }

    // The programs carry no symbols or debug information.
    void programsWithoutSymbols_data() {
        QTest::addColumn<QString>("programa");
        for (const char* p : {"bin/tarvona", "bin/tarvona-backup", "bin/tarvona-verificar",
                              "bin/tarvona-servidor", "libexec/tarvona/tarvona-validar"})
            QTest::addRow("%s", p) << QString::fromLatin1(p);
    }
    void programsWithoutSymbols() {
        QFETCH(QString, programa);
        const Saida s = roda("readelf", {"-S", "-W", m_raiz.filePath("usr/" + programa)});
        QCOMPARE(s.status, 0);
        for (const char* secao : {" .symtab ", " .debug_info ", " .debug_line "})
            QVERIFY2(!s.out.contains(QLatin1String(secao)), secao);
    }

    // The libraries it links and, named, what it loads or runs without linking; nothing to build with.
    void dependencies_data() {
        QTest::addColumn<QString>("pacote");
        for (const char* p : {"libfbclient2", "firebird3.0-server-core", "libqt6core6", "libqt6gui6",
                              "libqt6widgets6", "libqt6network6", "qt6-qpa-plugins", "qt6-translations-l10n",
                              "libdeflate0", "libqrencode4", "smbclient", "fonts-dejavu-core"})
            QTest::addRow("%s", p) << QString::fromLatin1(p);
    }
    void dependencies() {
        QFETCH(QString, pacote);
        QVERIFY2(depends().contains(pacote), qPrintable(campo("Depends")));
    }
    void noBuildDependency() {
        static const QRegularExpression compila(
            QStringLiteral("-dev$|^g\\+\\+|^gcc|^cmake$|^clang|^make$|-dbg$"));
        for (const QString& d : depends())
            QVERIFY2(!compila.match(d).hasMatch(), qPrintable(d));
        QVERIFY(campo("Pre-Depends").isEmpty());
    }

    // The version is the build's, and the changelog's first entry names it.
    void version() {
        QCOMPARE(campo("Version"), QStringLiteral(TARVONA_VERSAO));
        QCOMPARE(campo("Architecture"), QStringLiteral("amd64"));
        QCOMPARE(campo("Package"), QStringLiteral("tarvona"));
        QVERIFY(!campo("Description").isEmpty());
        const Saida z = roda("gzip", {"-dc", m_raiz.filePath("usr/share/doc/tarvona/changelog.gz")});
        QCOMPARE(z.status, 0);
        QVERIFY2(z.out.startsWith(QStringLiteral("tarvona (%1) ").arg(TARVONA_VERSAO)),
                 qPrintable(z.out.left(80)));
        const Saida v = roda(m_raiz.filePath("usr/bin/tarvona"), {"--version"});
        QCOMPARE(v.out.trimmed(), QStringLiteral("tarvona " TARVONA_VERSAO));
    }

    // The menu entry, the AppStream data and the manual pages pass their own checkers.
    void validators_data() {
        QTest::addColumn<QString>("programa");
        QTest::addColumn<QStringList>("args");
        const QString id = QStringLiteral("br.com.tarvona.Tarvona");
        QTest::addRow("desktop-file-validate")
            << "desktop-file-validate"
            << QStringList{m_raiz.filePath("usr/share/applications/" + id + ".desktop")};
        QTest::addRow("appstreamcli")
            << "appstreamcli"
            << QStringList{"validate", "--no-net", "--explain",
                           m_raiz.filePath("usr/share/metainfo/" + id + ".metainfo.xml")};
        for (const char* p : {"tarvona", "tarvona-backup", "tarvona-verificar", "tarvona-servidor"})
            QTest::addRow("man %s", p)
                << "man"
                << QStringList{"--warnings", "-E", "UTF-8", "-l",
                               m_raiz.filePath(QStringLiteral("usr/share/man/man1/%1.1.gz").arg(p))};
    }
    void validators() {
        QFETCH(QString, programa);
        QFETCH(QStringList, args);
        QProcess p;
        p.start(programa, args);
        QVERIFY2(p.waitForFinished(60000), qPrintable(programa));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(p.exitCode() == 0, qPrintable(out + err));
        if (programa == "man") {
            QVERIFY2(err.isEmpty(), qPrintable(err));
            QVERIFY2(out.contains("NOME") && out.contains("SAÍDA") && out.contains("EXEMPLOS"),
                     qPrintable(out.left(400)));
        } else if (programa == "appstreamcli") {
            // Warnings and errors fail; pedantic remarks do not.
            static const QRegularExpression aviso(QStringLiteral("^[WE]: "),
                                                  QRegularExpression::MultilineOption);
            QVERIFY2(!aviso.match(out).hasMatch(), qPrintable(out));
        } else {
            QVERIFY2(out.trimmed().isEmpty() && err.trimmed().isEmpty(), qPrintable(out + err));
        }
    }

    // The archive's checker finds no error.
    void lintian() {
        const Saida l = roda("lintian", {"--no-tag-display-limit", m_deb});
        static const QRegularExpression erro(QStringLiteral("^E: .*$"), QRegularExpression::MultilineOption);
        QStringList erros;
        for (auto it = erro.globalMatch(l.out); it.hasNext();)
            erros << it.next().captured(0);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join('\n')));
        QVERIFY2(l.status == 0, qPrintable(l.out));
    }
};

QTEST_MAIN(TestPacote)
#include "test_pacote.moc"
