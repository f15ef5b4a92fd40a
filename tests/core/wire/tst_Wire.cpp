#include "wire/ContentDisposition.h"
#include "wire/DigestFiles.h"
#include "wire/FtpCommands.h"
#include "wire/FtpReplies.h"
#include "wire/HttpAnswer.h"
#include "wire/HttpRequest.h"
#include "wire/PackAnswer.h"
#include "wire/ProxyChoice.h"
#include "wire/Url.h"

#include <QTest>

Q_DECLARE_METATYPE(ProxySetting)

// What goes on the wire and how what comes back is read, whatever way TCP split it.
class tst_Wire final : public QObject
{
    Q_OBJECT

private slots:
    void urlRead_data();
    void urlRead();
    void localName_data();
    void localName();
    void hostPort_data();
    void hostPort();
    void httpRequestAsksOneBytePastThePack();
    void httpHeaderSplitAcrossReadsAndLimited();
    void packAnswers_data();
    void packAnswers();
    void ftpBurstIsTheWholeRequest();
    void ftpPassivePorts();
    void ftpRepliesCutFromReads();
    void proxyRoute_data();
    void proxyRoute();
    void dispositionName_data();
    void dispositionName();
    void digestsRead_data();
    void digestsRead();
};

// What goes on the wire: a URL as browsers send it, or nothing at all.
void tst_Wire::urlRead_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("read"); // "scheme|text|authority|path[|user:password]", or why not
    const QString control = "The URL contains control characters and cannot be used !";
    const QString protocol = " is not supported: only http, https and ftp URLs can be downloaded !";
    QTest::newRow("trimmed, TLS kept") << QStringLiteral(" https://127.0.0.1/f.bin\n")
                                       << "https|https://127.0.0.1/f.bin|127.0.0.1|/f.bin";
    const QString escaped = "/a%20b/%41%25zz%22%7C%C3%A9?q=x%20y&r=/";
    QTest::newRow("escaped as browsers do, fragment dropped")
        << QStringLiteral("HTTP://h/a b/%41%zz\"|\u00e9?q=x y&r=/#top")
        << "http|h" + escaped + "|h|" + escaped;
    QTest::newRow("a port is no scheme")
        << QStringLiteral("h.test:8080") << "http|h.test:8080|h.test:8080|/";
    QTest::newRow("a login is no scheme, and not kept")
        << QStringLiteral("http://an%40na:p%3Aw:@h/f") << "http|h/f|an%40na:p%3Aw:@h|/f|an@na:p:w:";
    QTest::newRow("login smuggling a line") << "ftp://a:b%0D%0AQUIT@h/f" << control;
    QTest::newRow("a query ends the host") << QStringLiteral("http:h?x") << "http|h?x|h|/?x";
    QTest::newRow("FTP escapes decoded")
        << QStringLiteral("ftp://h/a%20b.zip") << "ftp|h/a%20b.zip|h|/a b.zip";
    QTest::newRow("header smuggled") << "http://h/f HTTP/1.1\r\nX-Injected: yes" << control;
    QTest::newRow("FTP command smuggled") << "ftp://h/f%0D%0ADELE%20x" << control;
    QTest::newRow("javascript") << QStringLiteral("javascript:alert(1)")
                                << "The protocol javascript" + protocol;
    QTest::newRow("IPv6 address") << QStringLiteral("https://[2001:db8::1]/file")
                                  << "https|https://[2001:db8::1]/file|[2001:db8::1]|/file";
}

void tst_Wire::urlRead()
{
    QFETCH(QString, input);
    const UrlReading reading = Extract_URL(input);
    const Url url = reading.url.value_or(Url());
    QStringList parts = {QStringList{"http", "https", "ftp"}.at(int(url.scheme)), url.text,
                         url.authority, url.path};
    if (!url.login.isEmpty())
        parts << url.login.user + u':' + url.login.password;
    QTEST(reading.url ? parts.join(u'|') : reading.refusal, "read");
    // What a project keeps reads back as the same URL, its login apart, when its download starts.
    Url kept = url;
    kept.login = {};
    kept.authority = url.hostHeader;
    if (url.server)
        QVERIFY(Extract_URL(url.text, url.isFtp() ? Url::Scheme::Ftp : Url::Scheme::Http).url ==
                kept);
}

// The name a file is saved under: query and fragment go, escapes are decoded into a safe name,
// and a name too long for a file system once a pack number is added is cut by bytes, keeping
// its extension and its characters whole.
void tst_Wire::localName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("localName");
    QTest::newRow("query and fragment") << QStringLiteral("h.test/get?f=d/x.zip#top") << "get";
    QTest::newRow("escapes") << QStringLiteral("h.test/my%20file%2F%3F.zip") << "my file__.zip";
    const QString wide = QString(97, QChar(0xe9)) + QStringLiteral("\U0001F600\U0001F600.7z");
    QTest::newRow("long name") << "h.test/" + wide << QString(97, QChar(0xe9)) + ".7z";
}

void tst_Wire::localName()
{
    QFETCH(QString, url);
    QTEST(localFileName(url), "localName");
}

void tst_Wire::hostPort_data()
{
    QTest::addColumn<QString>("hostText");
    QTest::addColumn<QString>("split"); // "host port", or "none"
    QTest::newRow("default port") << QStringLiteral("h.test") << "h.test 21";
    QTest::newRow("IPv6") << QStringLiteral("[::1]:8080") << "::1 8080";
    QTest::newRow("a blank in the authority") << QStringLiteral(" anna@h.test") << "none";
    QTest::newRow("port too large") << QStringLiteral("h.test:65536") << "none";
    QTest::newRow("user name") << QStringLiteral("anna:pw@h.test:2121") << "h.test 2121";
}

void tst_Wire::hostPort()
{
    QFETCH(QString, hostText);
    const std::optional<HostPort> split = splitHostPort(hostText, FtpPort);
    QTEST(split ? split->host + u' ' + QString::number(split->port) : "none", "split");
}

void tst_Wire::httpRequestAsksOneBytePastThePack()
{
    QCOMPARE(HttpRequest::packText("example.org:8080", "/files/a b.zip", 512000, 1024000),
             QByteArray("GET /files/a b.zip HTTP/1.1\r\n"
                        "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
                        "Accept-Language: fr\r\n"
                        "User-Agent: Mozilla/4.0 (compatible; MSIE 5.5; Windows 98)\r\n"
                        "Range: bytes=512000-1024000\r\nHost: example.org:8080\r\n"
                        "Connection: Keep-Alive\r\n\r\n"));
    // The version asked for: the ETag unless it is weak, then the date.
    QVERIFY(HttpRequest::packText("h", "/f", 0, 9, {"\"v1\"", "Mon"})
                .contains("\r\nIf-Range: \"v1\"\r\nHost: h\r\n"));
    QVERIFY(HttpRequest::packText("h", "/f", 0, 9, {"W/\"v1\"", "Mon"})
                .contains("\r\nIf-Range: Mon\r\nHost: h\r\n"));
    // A login and the browser's headers, none of them able to add a line of its own.
    const ProjectAccess access{{"an\u00e9", "p:w"}, {"a=1;\r\nX: y", "http://h/", "UA/1"}};
    QVERIFY(HttpRequest::probeText("h", "/f", access)
                .contains("\r\nUser-Agent: UA/1\r\nRange: bytes=0-\r\nAuthorization: Basic "
                          "YW7DqTpwOnc=\r\nCookie: a=1;X: y\r\nReferer: http://h/\r\nHost: h\r\n"));
    // Through an HTTP proxy: plain HTTP in absolute form, anything else through a tunnel.
    QVERIFY(HttpRequest::probeText("[::1]:81", "/f", {}, {true, "Basic YTpi"})
                .startsWith("GET http://[::1]:81/f HTTP/1.1\r\n"));
    QVERIFY(HttpRequest::packText("h", "/f", 0, 9, {}, {}, {true, "Basic YTpi"})
                .contains("\r\nProxy-Authorization: Basic YTpi\r\nHost: h\r\n"));
    QCOMPARE(HttpRequest::connectText("[::1]:443", {}),
             "CONNECT [::1]:443 HTTP/1.1\r\nHost: [::1]:443\r\n\r\n");
}

// The blank line may arrive in pieces; a header that never ends is cut off at the limit.
void tst_Wire::httpHeaderSplitAcrossReadsAndLimited()
{
    HttpAnswer answer;
    answer.append("HTTP/1.1 206 Partial Content\r\nContent-Length: 42\r\n\r");
    QCOMPARE(answer.append("\nContent-Type: text/html\r\n\r\nbody"), qsizetype(1));
    QCOMPARE(answer.state(), HttpAnswer::State::Complete);
    QVERIFY2(!answer.field("Content-Type"), "text after the blank line is body, not header");

    HttpAnswer endless;
    endless.append("X-Pad: " + QByteArray(HttpAnswer::MaxHeaderBytes, 'a') + "\r\n");
    QCOMPARE(endless.state(), HttpAnswer::State::TooLarge);
}

// Whether a pack's answer is taken, and whether it shows that the file changed on the server
// since its validators (ETag "v1", date "Mon") were kept. Mostly answers the fault server never
// gives.
void tst_Wire::packAnswers_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("newSize"); // -1: no change shown

    const QByteArray partial = "HTTP/1.1 206 Partial Content\r\nContent-Type: a/b\r\n";
    const QByteArray range = "Content-Length: 10\r\nContent-Range: bytes 100-109/";
    const QByteArray span = "Content-Range: bytes 100-109/1000";
    const QByteArray whole = "HTTP/1.1 200 OK\r\nContent-Type: a/b\r\nContent-Length: ";
    QTest::newRow("names in any case")
        << QByteArray("HTTP/1.1 206 Partial Content\r\ncontent-type: a/b\r\nCONTENT-LENGTH: 10\r\n"
                      "Content-range: BYTES 100-109/1000")
        << 100 << true << -1;
    QTest::newRow("total not stated") << partial + range + "*" << 100 << true << -1;
    QTest::newRow("range starts before the byte asked")
        << partial + "Content-Length: 10\r\nContent-Range: bytes 99-108/1000" << 100 << false << -1;
    QTest::newRow("206 without a byte")
        << partial + "Content-Length: 0\r\n" + span << 100 << false << -1;
    QTest::newRow("206 without Content-Range")
        << partial + "Content-Length: 10" << 100 << false << -1;
    QTest::newRow("chunked") << partial + range + "1000\r\nTransfer-Encoding: chunked" << 100
                             << false << -1;
    QTest::newRow("no Content-Length") << partial + span << 100 << false << -1;
    QTest::newRow("same ETag, other date")
        << partial + range + "1000\r\nETag: \"v1\"\r\nLast-Modified: Tue" << 100 << true << -1;
    QTest::newRow("other date, no ETag")
        << partial + range + "1000\r\nLast-Modified: Tue" << 100 << true << 1000;
    QTest::newRow("other size") << partial + range + "2000\r\nETag: \"v1\"" << 100 << false << 2000;
    QTest::newRow("other size without If-Range") << partial + range + "2000" << 100 << false << -1;
    QTest::newRow("whole file for a later range") << whole + "1000" << 100 << false << -1;
    QTest::newRow("whole file of another size") << whole + "999" << 0 << false << 999;
    QTest::newRow("whole new file for an If-Range")
        << whole + "1500\r\nETag: \"v2\"" << 100 << false << 1500;
    QTest::newRow("length with a sign")
        << partial + "Content-Length: +10\r\n" + span << 100 << false << -1;
    QTest::newRow("two ETags: the first counts")
        << partial + range + "1000\r\nETag: \"v1\"\r\nETag: \"v2\"" << 100 << true << -1;
    QTest::newRow("error answer") << QByteArray("HTTP/1.1 500 Oops\r\nETag: \"v2\"") << 0 << false
                                  << -1;
}

void tst_Wire::packAnswers()
{
    QFETCH(QByteArray, header);
    QFETCH(int, first);
    QFETCH(int, newSize);
    HttpAnswer answer;
    answer.append(header + "\r\n\r\n");
    QTEST(PackAnswer::accepts(answer, first, 1000), "accepted");
    const ServerValidators known = QByteArray(QTest::currentDataTag()).contains("without If-Range")
                                       ? ServerValidators()
                                       : ServerValidators{"\"v1\"", "Mon"};
    const auto change = PackAnswer::changeShown(answer, 1000, known);
    QCOMPARE(change ? change->size : -1, qint64(newSize));
    if (change)
        QCOMPARE(change->validators, answer.validators());
}

void tst_Wire::ftpBurstIsTheWholeRequest()
{
    const QByteArray port =
        FtpCommands::portCommand(QHostAddress("192.168.0.5"), 3000).value_or("");
    QCOMPARE(FtpCommands::burst(port, 1024000, "/files/a b.zip", true),
             QByteArray("User anonymous\r\nPass quillfetch@example.com\r\nTYPE I\r\n"
                        "SIZE /files/a b.zip\r\nMDTM /files/a b.zip\r\n"
                        "PORT 192,168,0,5,11,184\r\nREST 1024000\r\nRETR /files/a b.zip\r\n"));
    // A line break smuggled into the path cannot start a command of its own. A pack from the
    // first byte asks no restart: a server without REST serves it.
    QVERIFY(FtpCommands::burst("EPSV", 0, "/a\r\nb", false).endsWith("EPSV\r\nRETR /ab\r\n"));
    QVERIFY(FtpCommands::probeBurst("/f", {"anna", "p w"})
                .startsWith("User anna\r\nPass p w\r\nTYPE I\r\n"));
}

// Any delimiter in an EPSV reply; in a PASV reply the address is not used, blanks may surround
// the port's bytes, and a byte above 255 makes no port.
void tst_Wire::ftpPassivePorts()
{
    QCOMPARE(FtpCommands::epsvPort("Ok (!!!21000!)"), quint16(21000));
    QCOMPARE(FtpCommands::pasvPort("Entering passive mode (10, 0, 0, 1, 11, 184)."), quint16(3000));
    QVERIFY(!FtpCommands::pasvPort("(127,0,0,1,1,256)"));
}

// A reply cut by a read waits for its end; a multi-line greeting counts once, at its last line.
void tst_Wire::ftpRepliesCutFromReads()
{
    FtpReplies cutter;
    QCOMPARE(cutter.append("220-Hi\r\n550 users max\n 220 indented\r\n220 Ready\r\n21").size(), 1);
    QVERIFY(cutter.append("3 98").isEmpty());
    QCOMPARE(cutter.append("76\r\n").value(0).text, QByteArray("9876"));

    // A line over the limit is dropped whole, however the reads cut it.
    const QByteArray flood = "550 " + QByteArray(FtpReplies::MaxLineBytes, 'x') + "\r\n226 Ok\r\n";
    FtpReplies cut;
    QList<FtpReply> replies = cut.append(flood.left(FtpReplies::MaxLineBytes + 1));
    replies += cut.append(flood.mid(FtpReplies::MaxLineBytes + 1));
    QVERIFY(replies == FtpReplies().append(flood));
    QCOMPARE(replies.size(), 1);
}

// The proxy for a URL: the setting, else the variables as curl and wget read them.
void tst_Wire::proxyRoute_data()
{
    QTest::addColumn<ProxySetting>("setting");
    QTest::addColumn<QString>("variables"); // "NAME=value", separated by blanks
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("route"); // "way|proxy|user|password", or the refusal
    const ProxySetting env;
    const QString both = "http_proxy=p.test:3128 https_proxy=http://Q.test:8080/ ";
    QTest::newRow("plain HTTP handed over")
        << env << both << QStringLiteral("h/f") << "Forward|p.test:3128||";
    QTest::newRow("HTTPS tunnelled")
        << env << both << QStringLiteral("https://h/f") << "Connect|q.test:8080||";
    QTest::newRow("lower case first, empty is unset")
        << env << "http_proxy= HTTP_PROXY=b:2 https_proxy=a:1" << QStringLiteral("h/f")
        << "Forward|b:2||";
    QTest::newRow("all_proxy: SOCKS5, default port, login decoded")
        << env << "ALL_PROXY=socks5h://ann%40x:p%3Aw@[::1]" << QStringLiteral("ftp://h/f")
        << "Socks5|[::1]:1080|ann@x|p:w";
    QTest::newRow("no_proxy: a name and the names under it")
        << env << both + "no_proxy=other,.Example.org" << QStringLiteral("dl.example.org/f")
        << "Direct";
    QTest::newRow("no_proxy: not a label's tail")
        << env << both + "no_proxy=example.org,*.x" << QStringLiteral("badexample.org/f")
        << "Forward|p.test:3128||";
    QTest::newRow("NO_PROXY: an IPv6 address")
        << env << both + "NO_PROXY=10.0.0.0/8,[::1]" << QStringLiteral("[::1]:8080/f") << "Direct";
    QTest::newRow("NO_PROXY: a network") << env << both + "NO_PROXY=10.0.0.0/8,[::1]"
                                         << QStringLiteral("https://10.1.2.3/f") << "Direct";
    QTest::newRow("HTTPS proxy refused, its login unsaid")
        << env << "https_proxy=https://ann:secret@p.test" << QStringLiteral("https://h/f")
        << "The proxy https://p.test set in https_proxy cannot be used: only HTTP and SOCKS5 "
           "proxies can !";
    QTest::newRow("the setting wins")
        << ProxySetting{ProxySetting::Mode::Manual, ProxySetting::Type::Socks5, "s", 1, "a", "p"}
        << both << QStringLiteral("h/f") << "Socks5|s:1|a|p";
    QTest::newRow("set to none") << ProxySetting{ProxySetting::Mode::None} << both
                                 << QStringLiteral("h/f") << "Direct";
}

void tst_Wire::proxyRoute()
{
    QFETCH(ProxySetting, setting);
    QFETCH(QString, variables);
    QFETCH(QString, url);
    QProcessEnvironment environment;
    for (const QString &variable : variables.split(u' ', Qt::SkipEmptyParts))
        environment.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    const ProxyRoute route = chooseRoute(setting, environment, *Extract_URL(url).url);
    const QStringList ways{"Direct", "Connect", "Forward", "Socks5"};
    const Proxy &proxy = route.proxy;
    QStringList found{ways.at(int(route.way))};
    if (!route.isDirect())
        found += {proxy.server.text(), proxy.user, proxy.password};
    QTEST(route.refusal.isEmpty() ? found.join(u'|') : route.refusal, "route");
}

// The name a server gives: RFC 8187 first, never a path, never a control character.
void tst_Wire::dispositionName_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("name"); // empty: none
    QTest::newRow("token") << QByteArray("attachment; filename=setup.exe") << "setup.exe";
    QTest::newRow("quoted, escapes and ';' inside")
        << QByteArray(R"(attachment; FILENAME = "a \"b\"; c.zip"; size=3)") << "a _b_; c.zip";
    QTest::newRow("RFC 8187 wins")
        << QByteArray("attachment; filename*=UTF-8''%E2%82%AC%20rates.pdf; filename=\"e.pdf\"")
        << "\u20ac rates.pdf";
    QTest::newRow("RFC 8187 in ISO-8859-1")
        << QByteArray("inline; filename*=iso-8859-1'en'%A3%20rates") << "\u00a3 rates";
    QTest::newRow("unknown charset, bad UTF-8: the plain name")
        << QByteArray("attachment; filename*=KOI8-R''%C1; filename*=UTF-8''%FF; filename=p.bin")
        << "p.bin";
    QTest::newRow("plain UTF-8 with a control character")
        << QByteArray("attachment; filename=\"\xc3\xa9t\xc3\xa9\t.txt\"") << "\u00e9t\u00e9_.txt";
    QTest::newRow("a path") << QByteArray(R"(attachment; filename="..\\x/../../etc/passwd")")
                            << "passwd";
    QTest::newRow("nothing left") << QByteArray(R"(attachment; filename="a/..")") << "";
    QTest::newRow("no name") << QByteArray("attachment") << "";
}

void tst_Wire::dispositionName()
{
    QFETCH(QByteArray, value);
    QTEST(dispositionFileName(value).value_or(QString()), "name");
}

void tst_Wire::digestsRead_data()
{
    QTest::addColumn<QString>("where"); // "typed", "answer" (header lines) or a sibling of f.iso
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("digest"); // empty: none
    const auto hex = [](int digits) {
        return QByteArray("0123456789abcdef").repeated(8).left(digits);
    };
    const auto base64 = [&hex](int digits) { return QByteArray::fromHex(hex(digits)).toBase64(); };
    const QString sha256 = QString("sha256:" + hex(64));
    const QString typed = "typed", answer = "answer", own = "f.iso.sha256", list = "SHA256SUMS";
    QTest::newRow("typed: prefix in capitals, blanks")
        << typed << " SHA256:" + hex(64).toUpper() + " " << sha256;
    QTest::newRow("typed: the length tells MD5") << typed << hex(32) << QString("md5:" + hex(32));
    QTest::newRow("typed: sha-512=")
        << typed << "sha-512=" + hex(128) << QString("sha512:" + hex(128));
    QTest::newRow("typed: a length of none") << typed << hex(48) << QString();
    QTest::newRow("typed: prefix and length disagree") << typed << "sha1:" + hex(64) << QString();
    QTest::newRow("answer: the strongest")
        << answer << "Repr-Digest: sha-256=:" + base64(64) + ":, sha-512=:" + base64(128) + ":"
        << QString("sha512:" + hex(128));
    QTest::newRow("answer: Digest when Repr-Digest names none we know")
        << answer << "Repr-Digest: crc32c=:AAAAAA==:\r\nDigest: SHA-256=" + base64(64) << sha256;
    QTest::newRow("answer: SHA is SHA-1")
        << answer << "Digest: SHA=" + base64(40) << QString("sha1:" + hex(40));
    QTest::newRow("answer: too short for its algorithm")
        << answer << "Repr-Digest: sha-256=:" + base64(32) + ":" << QString();
    QTest::newRow("own file: one digest, binary mark, other name")
        << own << hex(64) + " *renamed.iso\r\n"
        << sha256;
    QTest::newRow("own file: BSD line") << own << "SHA256 (f.iso) = " + hex(64) << sha256;
    QTest::newRow("own file: BSD line of another algorithm")
        << own << "MD5 (f.iso) = " + hex(32) << QString();
    QTest::newRow("own file: two others") << own << hex(64) + "  a\n" + hex(64) + "  b\n"
                                          << QString();
    QTest::newRow("list: named after ./")
        << list << hex(64).toUpper() + "  a.iso\n" + hex(64) + "  ./f.iso" << sha256;
    QTest::newRow("list: not named") << list << hex(64) + "  a.iso\n" << QString();
    QTest::newRow("list: over the limit")
        << list << hex(64) + "  f.iso\n" + QByteArray(DigestFiles::MaxBytes, '\n') << QString();
}

// A digest as a user types it, as a server states it in its answer, or in a file beside the file.
void tst_Wire::digestsRead()
{
    QFETCH(QString, where);
    QFETCH(QByteArray, text);
    QFETCH(QString, digest);
    std::optional<Checksum> read;
    if (where == "typed") {
        read = Checksum::parse(QString::fromLatin1(text));
    } else if (where == "answer") {
        HttpAnswer answer;
        answer.append("HTTP/1.1 200 OK\r\n" + text + "\r\n\r\n");
        read = answer.digest();
    } else {
        for (const DigestFiles::Sibling &sibling : DigestFiles::siblingsOf("f.iso")) {
            if (sibling.name == where)
                read = DigestFiles::read(text, sibling, "f.iso");
        }
    }
    QCOMPARE(read ? read->text() : QString(), digest);
}

QTEST_GUILESS_MAIN(tst_Wire)
#include "tst_Wire.moc"
