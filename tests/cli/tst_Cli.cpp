#include "FtpServer.h"
#include "NginxServer.h"
#include "SquidServer.h"
#include "TestFiles.h"
#include "TestHome.h"

#include "store/ProjectPaths.h"
#include "store/ProjectRecord.h"
#include "store/ProjectStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

// What every case shares: the real quillfetch-cli started on a throw-away home, projects queued
// straight into its data folder, and the files it leaves behind.
namespace {

constexpr int FinishTimeoutMs = 120000;
constexpr qint64 PackSize = 512000;
constexpr int JoinedOut = -1;   // killed as soon as the joined file leaves the receive folder
constexpr int PiecesGoing = -2; // killed as soon as a piece is deleted, once joined

// variables: "NAME=value" set besides the home's.
bool start(QProcess &process, const TestHome &home, const QStringList &arguments,
           const QStringList &variables = {})
{
    QProcessEnvironment environment = home.environment();
    for (const QString &variable : variables)
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    process.setProcessEnvironment(environment);
    process.start(qEnvironmentVariable("QF_BINARY_DIR") + "/src/cli/quillfetch-cli", arguments);
    return process.waitForStarted();
}

struct Outcome
{
    bool ended = false; // by itself, within the time limit
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome finish(QProcess &process)
{
    process.waitForFinished(FinishTimeoutMs);
    return {process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart &&
                process.exitStatus() == QProcess::NormalExit,
            process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

Outcome run(const TestHome &home, const QStringList &arguments, const QStringList &variables = {})
{
    QProcess process;
    start(process, home, arguments, variables);
    return finish(process);
}

QString downloadFolderOf(const TestHome &home)
{
    return ProjectPaths(home.dataFolder()).defaultDownloadFolder();
}

QString receiveFolderOf(const TestHome &home, const QString &project)
{
    return ProjectPaths::receiveFolder(downloadFolderOf(home), project);
}

bool matches(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
        .match(text)
        .hasMatch();
}

qint64 bytesIn(const QString &folder)
{
    qint64 total = 0;
    for (const QFileInfo &file : QDir(folder).entryInfoList(QDir::Files))
        total += file.size();
    return total;
}

// A waiting project downloading into downloadFolderOf(home).
bool queue(const TestHome &home, const QString &name, const QString &url, qint64 bytes,
           const std::optional<Checksum> &checksum = std::nullopt)
{
    ProjectRecord record;
    record.url = url;
    record.bytes = bytes;
    record.path = downloadFolderOf(home);
    record.packSize = QString::number(PackSize);
    ProjectStore store(home.dataFolder());
    store.ensureProjectsFolder();
    store.load();
    return store.createProject(name, record, {}, checksum);
}

// `list --json` as name, state, size, received and URL, one a line.
QStringList listed(const TestHome &home)
{
    QStringList lines;
    for (const QJsonValue &project :
         QJsonDocument::fromJson(run(home, {"list", "--json"}).out.toUtf8()).array()) {
        const QJsonObject o = project.toObject();
        lines << QStringList{o["name"].toString(), o["state"].toString(),
                             QString::number(o["size"].toInteger()),
                             QString::number(o["received"].toInteger()), o["url"].toString()}
                     .join(' ');
    }
    return lines;
}

// Sorted, for a comparison with every pack complete.
QStringList packLogLines(const TestHome &home, const QString &project)
{
    QStringList lines =
        QString::fromUtf8(TestFiles::readFile(ProjectPaths(home.dataFolder()).packLogPath(project)))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

} // namespace

// quillfetch-cli as a user runs it: the real executable on a throw-away home, against nginx and
// an FTP server; its answers to arguments, and runs stopped in every way and started again.
class tst_Cli final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void urlAloneRunsTheWholeQueue();
    void proxyLoginNeverShownServerNameKept();
    void verifiesTheDownload_data();
    void verifiesTheDownload();
    void listAndRemoveFollowTheStore();
    void stoppedRunsAreRecorded_data();
    void stoppedRunsAreRecorded();
    void killedRunsEndWithTheSameFile_data();
    void killedRunsEndWithTheSameFile();

private:
    QTemporaryDir m_served;
    NginxServer m_nginx{m_served.path(),
                        {.serverLines = {"location = /start { absolute_redirect off; return 302 "
                                         "/files/setup.exe; }"},
                         .logins = {{"/private/", "anna", "se:cret"}}}};
    FtpServer m_ftp{m_served.path(), {.user = "anna", .password = "se:cret"}};
};

void tst_Cli::initTestCase()
{
    QVERIFY(TestFiles::writeFile(m_served.filePath("files/setup.exe"),
                                 TestFiles::randomBytes(1'300'000, 21)));
    QVERIFY2(m_nginx.start() && m_ftp.start(),
             qPrintable(m_nginx.errorString() + m_ftp.errorString()));
}

void tst_Cli::answers_data()
{
    QTest::addColumn<QStringList>("arguments"); // %1, %2: nginx's and the FTP server's host:port
    QTest::addColumn<bool>("readOnly");         // the data folder is a read-only mount
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out"); // patterns
    QTest::addColumn<QString>("err"); // %1: the data folder
    const QString usage = "\n\nUsage: ";
    const QString wrongCommand = "^quillfetch-cli: Unknown command or wrong arguments: ";
    const QString notAFile = "^Error: File not found or the URL don't point on a file !\n$";
    const QString none = "^$"; // nothing written
    const QString added = "^setup\n$";
    QTest::newRow("--help") << QStringList{"--help"} << false << 0
                            << "^Usage: .*quillfetch-cli \\[options\\].*--checksum <digest> .*\n  "
                               "add URL +probe URL and queue it as a new project\n.*\n  stats NAME "
                               "+show.*Exit status:\n  0 .*\n  3 +the connection was lost.*\n  4 "
                               "+a file failed verification.*\n  130 +stopped by Ctrl-C"
                            << none;
    QTest::newRow("--version") << QStringList{"-v"} << false << 0
                               << "^quillfetch-cli \\d+\\.\\d+\\.\\d+\n$" << none;
    QTest::newRow("unknown option") << QStringList{"--fast"} << false << 2 << none
                                    << "^quillfetch-cli: Unknown option 'fast'." + usage;
    QTest::newRow("no command") << QStringList{} << false << 2 << none
                                << "^quillfetch-cli: No command given." + usage;
    QTest::newRow("unknown command")
        << QStringList{"fetch"} << false << 2 << none << wrongCommand + "fetch" + usage;
    QTest::newRow("run with an argument")
        << QStringList{"run", "extra"} << false << 2 << none << wrongCommand + "run extra" + usage;
    QTest::newRow("limit that is no speed")
        << QStringList{"run", "--limit-rate", "2 Mb"} << false << 2 << none
        << "^quillfetch-cli: --limit-rate 2 Mb is no speed: write it as 500000, 500k or 2M." +
               usage;
    QTest::newRow("run with an option of list")
        << QStringList{"run", "--json"} << false << 2 << none
        << "^quillfetch-cli: The option --json does not go with run." + usage;
    QTest::newRow("a checksum that is none")
        << QStringList{"%1/files/setup.exe", "--checksum", "sha256:12"} << false << 2 << none
        << "^quillfetch-cli: The checksum sha256:12 is no SHA-256, SHA-512, SHA-1 or MD5 digest "
           "in hexadecimal." +
               usage;
    QTest::newRow("remove no project") << QStringList{"remove", "setup"} << false << 1 << none
                                       << "^There is no project named setup.\n$";
    QTest::newRow("stats of no project") << QStringList{"stats", "setup"} << false << 1 << none
                                         << "^There is no project named setup.\n$";
    QTest::newRow("empty queue") << QStringList{"run"} << false << 0
                                 << "^Every project is complete.\n$" << none;
    QTest::newRow("add over HTTP, redirected")
        << QStringList{"add", "http://%1/start"} << false << 0 << added << none;
    QTest::newRow("add over FTP with a login")
        << QStringList{"add", "ftp://anna:se%3Acret@%2/files/setup.exe"} << false << 0 << added
        << none;
    QTest::newRow("a login asked for")
        << QStringList{"add", "%1/private/setup.exe"} << false << 1 << none
        << "^Login: The server 127.0.0.1:\\d+ asks for a user name and a password.\nGive the "
           "login in the URL \\(http://user:password@host/path\\) or in ~/.netrc .*\n$";
    QTest::newRow("line break in the URL: nothing is sent")
        << QStringList{"add", "ftp://%2/files/setup.exe\r\nDELE important.txt"} << false << 1
        << none << "^Error: The URL contains control characters and cannot be used !\n$";
    QTest::newRow("404, URL alone: nothing runs")
        << QStringList{"%1/missing.zip"} << false << 1 << none << notAFile;
    QTest::newRow("read-only data folder")
        << QStringList{"add", "%1/files/setup.exe"} << true << 1 << none
        << "^Unable to write the file %1quillfetch.lock !\n$";
}

void tst_Cli::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, readOnly);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    TestHome home;
    if (readOnly && QProcess::execute("mount", {"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs",
                                                home.dataFolder()}) != 0)
        QSKIP("mounting a read-only tmpfs needs root");
    auto unmount = qScopeGuard([&] {
        if (readOnly)
            QProcess::execute("umount", {home.dataFolder()});
    });
    arguments.replaceInStrings("%1", "127.0.0.1:" + QString::number(m_nginx.port()));
    arguments.replaceInStrings("%2", "127.0.0.1:" + QString::number(m_ftp.port()));

    m_ftp.clearCommands();
    const Outcome outcome = run(home, arguments);

    QVERIFY(outcome.ended);
    QVERIFY(!(outcome.out + outcome.err).contains("cret"));
    const bool login = exitCode == 0 && arguments.value(1).contains("anna");
    QCOMPARE(TestFiles::filesHolding(home.root(), "cret"),
             login ? QStringList{"data/projects/setup/access.qfd 600"} : QStringList());
    QCOMPARE(m_ftp.commands().contains("User anna"), login);
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY(m_ftp.commands().filter("DELE").isEmpty());
    QVERIFY2(matches(outcome.out, out), qPrintable(outcome.out));
    QVERIFY2(matches(outcome.err, err.replace("%1", QRegularExpression::escape(home.dataFolder()))),
             qPrintable(outcome.err));
    const ProjectPaths paths(home.dataFolder());
    if (exitCode != 0 || arguments.value(0) != "add") {
        QCOMPARE(TestFiles::readFile(paths.mainListPath()), QByteArray());
        return;
    }
    // The URL after redirects, the size, the settings' options and the protocol.
    QCOMPARE(
        TestFiles::readFile(paths.recordPath("setup")),
        "url:" + arguments.at(1).section(u'/', 2, 2).section(u'@', -1).toUtf8() +
            "/files/setup.exe\r\nbytes:1300000\r\npath:" + paths.defaultDownloadFolder().toUtf8() +
            "\r\npacksize:512000\r\nshowmodem:1\r\nbar1back:16777215\r\nbar1for:255\r\n"
            "bar2back:16777215\r\nbar2for:8421631\r\ngraphback:16777215\r\n"
            "graphfor:8421631\r\ngraphmodem:0\r\nType:" +
            (arguments.at(1).startsWith("ftp") ? "1" : "0") + "\r\nstatus:1\r\n");
    QCOMPARE(TestFiles::readFile(paths.mainListPath()), "setup\r\n");
}

// The URL's project runs after the one already queued; a project whose record cannot be read is
// named, kept and fails the run. Both files have the same name: the second one takes the next free
// name, and says so. From the add to the end no other instance starts: the lock file, the only
// file ever removed from the data folder, stays in place.
void tst_Cli::urlAloneRunsTheWholeQueue()
{
    TestHome home;
    QTemporaryDir served;
    const QByteArray one = TestFiles::randomBytes(1'300'000, 1);
    const QByteArray two = TestFiles::randomBytes(700'001, 2);
    QVERIFY(TestFiles::writeFile(served.filePath("one/same.bin"), one));
    QVERIFY(TestFiles::writeFile(served.filePath("two/same.bin"), two));
    NginxServer nginx(served.path(), {500'000, 64000, {}}); // a second per pack
    QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
    const ProjectPaths paths(home.dataFolder());
    const QByteArray broken = ProjectRecord().toText().replace("Type:0\r\n", "");
    QVERIFY(TestFiles::writeFile(paths.recordPath("p"), broken));
    QVERIFY(TestFiles::writeFile(paths.mainListPath(), "p\r\n"));
    QVERIFY(queue(home, "one", nginx.url("one/same.bin"), 1'300'000));
    const int removals = inotify_init1(IN_NONBLOCK);
    QVERIFY(inotify_add_watch(removals, qPrintable(home.dataFolder()), IN_DELETE) >= 0);

    QProcess process;
    QVERIFY(start(process, home, {"http://" + nginx.url("two/same.bin")}));
    QTRY_VERIFY_WITH_TIMEOUT(bytesIn(receiveFolderOf(home, "one")) > 0, FinishTimeoutMs);
    const Outcome second = run(home, {"run"});
    QCOMPARE(second.err, "Quillfetch is already running: close it first.\n");
    const Outcome removal = run(home, {"remove", "one"});
    QCOMPARE(removal.exitCode, 1);
    QCOMPARE(removal.err, second.err);
    QVERIFY(matches(listed(home).join('\n'),
                    "^one running 1300000 \\d+ " + nginx.url("one/same.bin") +
                        "\nsame waiting 700001 0 " + nginx.url("two/same.bin") + "$"));
    char event[sizeof(inotify_event) + NAME_MAX + 1];
    QCOMPARE(::read(removals, event, sizeof event), ssize_t(-1));
    ::close(removals);
    const Outcome outcome = finish(process);
    QVERIFY(outcome.ended);
    QCOMPARE(outcome.exitCode, 1);
    QCOMPARE(outcome.err, "Unable to read the file " + paths.recordPath("p") + " !\n");

    const QString folder = QRegularExpression::escape(downloadFolderOf(home));
    QVERIFY2(matches(outcome.out, "^same\n.*%.*one: complete, saved as " + folder +
                                      "same.bin\n.*same: complete, saved as " + folder +
                                      "same_[^/\n]+\\.bin\n$"),
             qPrintable(outcome.out));
    QVERIFY(!outcome.out.contains('\r')); // not a terminal: plain lines, never rewritten in place
    QCOMPARE(TestFiles::sha256OfFile(downloadFolderOf(home) + "same.bin"), TestFiles::sha256(one));
    QCOMPARE(TestFiles::sha256OfFile(downloadFolderOf(home) +
                                     QDir(downloadFolderOf(home)).entryList({"same_*"}).value(0)),
             TestFiles::sha256(two));
    QCOMPARE(TestFiles::readFile(paths.recordPath("p")), broken);

    // What the statistics window shows of a finished project.
    const QString shown = "^Project name: one\nProject URL: " +
                          QRegularExpression::escape(nginx.url("one/same.bin")) +
                          "\nProject size: 1.27 Mb\nDownload time: \\d\\d:\\d\\d:\\d\\d\n"
                          "(\\w+ download speed: .* \\| .*\n){3}Checksum: None\nSnapshots: \\d+\n$";
    QVERIFY(matches(run(home, {"stats", "one"}).out, shown));
}

// Through squid, its login given in http_proxy: a wrong password is refused in words that name
// the proxy, never the password; with the right one the project and the file take the name the
// server gives.
void tst_Cli::proxyLoginNeverShownServerNameKept()
{
    TestHome home;
    QTemporaryDir served;
    const QByteArray bytes = TestFiles::randomBytes(1'300'000, 9);
    QVERIFY(TestFiles::writeFile(served.filePath("get/3f9a"), bytes));
    NginxOptions options;
    options.dispositions = {{"/get/3f9a", "attachment; filename=\"Report 2026.pdf\""}};
    NginxServer nginx(served.path(), options);
    SquidServer squid({{"443"}, "anna", "s3cret-pw"});
    QVERIFY(nginx.start() && squid.start());
    const QString proxy = "127.0.0.1:" + QString::number(squid.port());
    const auto login = [&](const QString &password) {
        return QStringList{"no_proxy=", "http_proxy=http://anna:" + password + '@' + proxy};
    };

    const Outcome refused = run(home, {"add", nginx.url("get/3f9a")}, login("wrong-pw"));
    const Outcome done = run(home, {nginx.url("get/3f9a")}, login("s3cret-pw"));

    QCOMPARE(refused.err, "Error: An error occured while connecting to website !\nThe proxy " +
                              proxy +
                              " refused its user and password.\nPlease check your "
                              "Internet connection or retry later !\n");
    QVERIFY2(done.ended && done.exitCode == 0, qPrintable(done.err));
    const QString file = downloadFolderOf(home) + "Report 2026.pdf";
    QVERIFY2(matches(done.out, "^Report 2026\n.*: complete, saved as " +
                                   QRegularExpression::escape(file) +
                                   "\nEvery project is complete.\n$"),
             qPrintable(done.out));
    QCOMPARE(TestFiles::sha256OfFile(file), TestFiles::sha256(bytes));
    QVERIFY(!(refused.out + refused.err + done.out + done.err).contains("-pw"));
}

void tst_Cli::verifiesTheDownload_data()
{
    QTest::addColumn<QString>("from"); // the digest: given, in the answer, in "f.bin.sha256"
    QTest::addColumn<bool>("right");
    for (const char *from : {"given", "answer", "beside"}) {
        QTest::addRow("%s, right", from) << QString(from) << true;
        QTest::addRow("%s, wrong", from) << QString(from) << false;
    }
}

// A file that is not the one its digest names never passes for complete: it keeps its bytes as
// "<name>.corrupt", the project is listed as failed, and the run ends with its own code.
void tst_Cli::verifiesTheDownload()
{
    QFETCH(QString, from);
    QFETCH(bool, right);
    TestHome home;
    QTemporaryDir served;
    const QByteArray bytes = TestFiles::randomBytes(1'300'000, 9);
    const QByteArray digest = TestFiles::sha256(right ? bytes : "other bytes");
    QVERIFY(TestFiles::writeFile(served.filePath("f.bin"), bytes));
    QVERIFY(from != "beside" ||
            TestFiles::writeFile(served.filePath("f.bin.sha256"), digest.toHex() + "  f.bin\n"));
    const QString header = "add_header Repr-Digest \"sha-256=:" + digest.toBase64() + ":\";";
    NginxServer nginx(served.path(), {0, 0, {from == "answer" ? header : QString()}});
    QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
    QStringList arguments{nginx.url("f.bin")};
    if (from == "given")
        arguments += {"--checksum", "SHA256:" + digest.toHex().toUpper()};

    const Outcome outcome = run(home, arguments);

    QVERIFY(outcome.ended);
    QCOMPARE(outcome.exitCode, right ? 0 : 4);
    QCOMPARE(outcome.out.contains("f: Verified (SHA-256)\n"), right);
    QCOMPARE(outcome.err.contains("Expected SHA-256: " + digest.toHex() +
                                  "\nActual SHA-256: " + TestFiles::sha256(bytes).toHex()),
             !right);
    const QString kept = right ? "f.bin" : "f.bin.corrupt";
    QCOMPARE(QDir(downloadFolderOf(home)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{kept});
    QCOMPARE(TestFiles::sha256OfFile(downloadFolderOf(home) + kept), TestFiles::sha256(bytes));
    QCOMPARE(listed(home),
             QStringList{QString("f %1 1300000 1300000 ").arg(right ? "finished" : "failed") +
                         nginx.url("f.bin")});
}

// What `list` shows is what the store holds, after an add, a run and a remove, and never a
// password. Removed, a started project takes its own files along and nothing of the user's.
void tst_Cli::listAndRemoveFollowTheStore()
{
    TestHome home;
    const QString url = m_nginx.url("files/setup.exe");
    QCOMPARE(run(home, {"add", url}).exitCode, 0);
    QVERIFY(queue(home, "private", "anna:secret@" + url, 1'300'000));
    QCOMPARE(listed(home),
             QStringList({"setup waiting 1300000 0 " + url, "private waiting 1300000 0 " + url}));
    QCOMPARE(run(home, {"run"}).exitCode, 0);
    QCOMPARE(listed(home), QStringList({"setup finished 1300000 1300000 " + url,
                                        "private finished 1300000 1300000 " + url}));
    QCOMPARE(run(home, {"remove", "setup"}).exitCode, 0);
    QCOMPARE(listed(home), QStringList{"private finished 1300000 1300000 " + url});
    QVERIFY(QFileInfo::exists(downloadFolderOf(home) + "setup.exe"));

    // Started and stopped: a piece of its own beside files of the user's with its names.
    QVERIFY(queue(home, "setup", url, 1'300'000));
    ProjectStore store(home.dataFolder());
    store.load();
    QVERIFY(store.rewriteStatus("setup", ProjectRecord::Running));
    const QString receive = receiveFolderOf(home, "setup");
    const QStringList mine = {downloadFolderOf(home) + "setup.qfd", receive + "notes.txt"};
    for (const QString &path : mine + QStringList{ProjectPaths::piecePath(receive, "setup", 0)})
        QVERIFY(TestFiles::writeFile(path, "bytes"));
    QCOMPARE(listed(home).value(0), "setup paused 1300000 0 " + url);
    QCOMPARE(run(home, {"remove", "setup"}).exitCode, 0);
    QCOMPARE(QDir(receive).entryList(QDir::Files), QStringList{"notes.txt"});
    QVERIFY(QFileInfo::exists(mine.at(0)));
    QVERIFY(!QFileInfo::exists(ProjectPaths(home.dataFolder()).projectFolder("setup")));
}

void tst_Cli::stoppedRunsAreRecorded_data()
{
    QTest::addColumn<int>("signalNumber"); // sent once data arrives, 0 for none
    QTest::addColumn<QString>("host");     // nginx's when empty
    QTest::addColumn<bool>("blocked");     // the download folder lies under a plain file
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString recorded = ": the download was recorded and continues at the next run.\n";
    // A label this long is refused before any name server is asked: nothing leaves the machine.
    const QString unknownHost = QString(64, u'a') + ".invalid";
    QTest::newRow("SIGTERM") << SIGTERM << QString() << false << 130 << "Terminated" + recorded;
    QTest::newRow("SIGINT") << SIGINT << QString() << false << 130 << "Interrupted" + recorded;
    QTest::newRow("lost connection")
        << 0 << unknownHost << false << 3
        << "Error: Please check your Internet connection and then click on the resume button !";
    QTest::newRow("unwritable folder") << 0 << QString() << true << 1 << "Error: Unable to";
}

// Nobody can press "Resume" for the runner: a stop signal, a lost connection or a failed write
// ends it with the message, and the download is recorded as closing does (the elapsed time is
// saved only then), for the next run to resume it as after a kill.
void tst_Cli::stoppedRunsAreRecorded()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, host);
    QFETCH(bool, blocked);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    const qint64 size = 1'300'000;
    TestHome home;
    QTemporaryDir served;
    QVERIFY(TestFiles::writeFile(served.filePath("f.bin"), TestFiles::randomBytes(size, 3)));
    NginxServer nginx(served.path(), {64000, 64000, {}});
    QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
    QVERIFY(!blocked || TestFiles::writeFile(downloadFolderOf(home).chopped(1), "not a folder"));
    QVERIFY(queue(home, "f", host.isEmpty() ? nginx.url("f.bin") : host + "/f.bin", size));

    QProcess first;
    QVERIFY(start(first, home, {"run"}));
    if (signalNumber != 0) {
        QTRY_VERIFY_WITH_TIMEOUT(bytesIn(receiveFolderOf(home, "f")) > 0, FinishTimeoutMs);
        QCOMPARE(::kill(pid_t(first.processId()), signalNumber), 0);
    }
    const Outcome stopped = finish(first);
    QVERIFY(stopped.ended);
    QCOMPARE(stopped.exitCode, exitCode);
    QVERIFY2(stopped.err.contains(message), qPrintable(stopped.err));
    QVERIFY(QFileInfo::exists(ProjectPaths(home.dataFolder()).elapsedPath("f")));
}

void tst_Cli::killedRunsEndWithTheSameFile_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<qint64>("rate");         // nginx's, bytes per second per connection
    QTest::addColumn<QList<int>>("killedAt"); // percent of the size in the receive folder
    QTest::newRow("downloading") << qint64(4'500'000) << qint64(1'000'000) << QList{12, 47, 81};
    // The leading packs are joined while later ones still arrive, and their pieces go.
    QTest::newRow("as joined pieces are deleted")
        << qint64(4'500'000) << qint64(1'000'000) << QList{PiecesGoing};
    // Killed the moment the joined file has its name.
    QTest::newRow("as the joined file leaves the receive folder")
        << qint64(16 * 1024 * 1024) << qint64(4'000'000) << QList{JoinedOut};
}

// SIGKILL at any moment loses at most the packs in flight: no run asks again for a pack that
// the pack log holds complete, and the last run ends with the same file and nothing else in the
// download folder, verified against its digest. nginx is restarted between runs, so that its access
// log holds exactly the requests of one run.
void tst_Cli::killedRunsEndWithTheSameFile()
{
    QFETCH(qint64, size);
    QFETCH(qint64, rate);
    QFETCH(QList<int>, killedAt);
    TestHome home;
    QTemporaryDir served;
    const QByteArray bytes = TestFiles::randomBytes(size, 5);
    QVERIFY(TestFiles::writeFile(served.filePath("big.bin"), bytes));
    NginxServer nginx(served.path(), {rate, 64000, {}});
    QVERIFY2(nginx.start(), qPrintable(nginx.errorString()));
    QVERIFY(queue(home, "big", nginx.url("big.bin"), size,
                  Checksum{Checksum::Algorithm::Sha1,
                           QCryptographicHash::hash(bytes, QCryptographicHash::Sha1)}));
    const QString downloadFolder = downloadFolderOf(home);
    QVERIFY(QDir().mkpath(downloadFolder));

    const QString receiveFolder = receiveFolderOf(home, "big");
    for (qsizetype run = 0; run <= killedAt.size(); ++run) {
        const QStringList logged = packLogLines(home, "big");
        const int moves = inotify_init1(IN_CLOEXEC);
        QVERIFY(inotify_add_watch(moves, qPrintable(downloadFolder), IN_MOVED_TO) >= 0);
        auto closed = qScopeGuard([moves] { ::close(moves); });
        pollfd moved{moves, POLLIN, 0};
        QProcess process;
        QVERIFY(start(process, home, {"run"}));
        if (run < killedAt.size()) {
            if (killedAt.at(run) == PiecesGoing) {
                QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(receiveFolder), FinishTimeoutMs);
                QVERIFY(inotify_add_watch(moves, qPrintable(receiveFolder), IN_DELETE) >= 0);
            }
            if (killedAt.at(run) < 0)
                QCOMPARE(::poll(&moved, 1, FinishTimeoutMs), 1);
            QTRY_VERIFY_WITH_TIMEOUT(bytesIn(receiveFolder) >= size * killedAt.at(run) / 100 ||
                                         process.state() != QProcess::Running,
                                     FinishTimeoutMs);
            QVERIFY2(process.state() == QProcess::Running, "the run ended before its kill");
            process.kill();
            QVERIFY(process.waitForFinished());
            QCOMPARE(process.exitStatus(), QProcess::CrashExit);
        } else {
            const Outcome last = finish(process);
            QVERIFY2(last.ended && last.exitCode == 0, qPrintable(last.err));
            QVERIFY(last.out.contains("big: Verified (SHA-1)\n"));
        }
        nginx.stop();
        for (const NginxServer::Request &request : nginx.requests()) {
            const QString from = request.range.section(u'=', 1).section(u'-', 0, 0);
            const qint64 pack = from.toLongLong() / PackSize;
            QVERIFY2(!logged.contains(ProjectPaths::piecePath(receiveFolder, "big", pack) + ":1"),
                     qPrintable(request.range));
        }
        nginx.clearAccessLog();
        QVERIFY2(nginx.restart(), qPrintable(nginx.errorString()));
    }

    QCOMPARE(TestFiles::sha256OfFile(downloadFolder + "big.bin"), TestFiles::sha256(bytes));
    QStringList complete;
    for (qint64 pack = 0; pack * PackSize < size; ++pack)
        complete << ProjectPaths::piecePath(receiveFolder, "big", pack) + ":1";
    complete.sort();
    QCOMPARE(packLogLines(home, "big"), complete);
    QCOMPARE(QDir(downloadFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"big.bin"});
}

QTEST_GUILESS_MAIN(tst_Cli)
#include "tst_Cli.moc"
