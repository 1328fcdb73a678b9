// SPDX-License-Identifier: GPL-3.0-or-later
#include "Base/Logging.h"
#include "HttpReceiver.h"
#include "LogCapture.h"
#include "Platform/CrashReporting/EnvelopeQueue.h"
#include "Platform/CrashReporting/SentryClient.h"
#include "Platform/CrashReporting/SentryTransport.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

using namespace Qt::Literals::StringLiterals;

namespace {

class RecordingReporter final : public CrashReporter
{
public:
    void addBreadcrumb(const Breadcrumb &) override
    {
        const QMutexLocker lock(&mutex);
        ++breadcrumbs;
    }
    void captureError(const Error &) override {}

    QMutex mutex;
    int breadcrumbs = 0;
};

// A log that echoes into a file and reports to a recording reporter.
struct RecordedLog
{
    EchoFile echo;
    RecordingReporter *reporter = new RecordingReporter;
    Logging log{std::unique_ptr<CrashReporter>(reporter), echo.file()};
};

// The event of a one-item envelope, or nothing when the envelope is not framed as it must be.
QJsonObject eventIn(const QByteArray &envelope)
{
    const QList<QByteArray> lines = envelope.split('\n');
    if (lines.size() != 4 || !lines.last().isEmpty())
        return {};
    const QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
    const QJsonObject item = QJsonDocument::fromJson(lines[1]).object();
    const QJsonObject event = QJsonDocument::fromJson(lines[2]).object();
    if (header[u"event_id"_s] != event[u"event_id"_s] || item[u"type"_s] != u"event"_s ||
        (item.contains(u"length"_s) && item[u"length"_s].toInteger() != lines[2].size()))
        return {};
    return event;
}

QJsonObject exceptionOf(const QJsonObject &event)
{
    return event[u"exception"_s][u"values"_s][0].toObject();
}

// A function whose return type holds brackets of its own, which are not its parameters.
std::map<int, std::function<void(int)>> logFromTemplatedReturn(Logging &log)
{
    log.breadcrumb(u"templated"_s);
    return {};
}

} // namespace

// The log, the reports it sends to a Sentry-protocol service, and the reports of crashes.
class TestCrashReporting : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_cache;
    std::unique_ptr<HttpReceiver> m_receiver;

    SentryOptions optionsFor(quint16 port) const
    {
        return SentryOptions{
            .dsn = *SentryDsn::parse(u"http://public@127.0.0.1:%1/42"_s.arg(port)),
            .tracesSampleRate = 1.0,
            .inAppIncludes = {u"VoxlumeCore"_s},
            .release = u"voxlume@test"_s,
            .clientName = u"voxlume.sentry/test"_s,
            .cacheDirectory = m_cache->path(),
        };
    }
    std::unique_ptr<Logging> logTo(quint16 port)
    {
        return std::make_unique<Logging>(std::make_unique<SentryClient>(optionsFor(port)));
    }
    QStringList queued() const { return EnvelopeQueue(m_cache->path(), 100).pending(); }
    QString sentValue(int request) const
    {
        return exceptionOf(eventIn(m_receiver->requests().at(request).body))[u"value"_s].toString();
    }

private Q_SLOTS:
    void init()
    {
        m_cache = std::make_unique<QTemporaryDir>();
        m_receiver = std::make_unique<HttpReceiver>();
        QVERIFY(m_receiver->listen());
    }

    void cleanup() { m_receiver.reset(); }

    void echoedLinesFromManyThreadsNeverMix()
    {
        RecordedLog recorded;
        constexpr int threads = 4;
        constexpr int perThread = 500;
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&recorded, t] {
                for (int i = 0; i < perThread; ++i)
                    recorded.log.logBreadcrumb(u"message %1"_s.arg(i), u"Worker"_s,
                                               u"run%1()"_s.arg(t), unsigned(i));
            });
        for (std::thread &worker : workers)
            worker.join();
        const QStringList lines = recorded.echo.lines();
        QCOMPARE(lines.size(), threads * perThread);
        static const QRegularExpression shape(
            u"^Breadcrumb: message (\\d+) from Worker:run\\d\\(\\) at line \\1$"_s);
        for (const QString &line : lines)
            QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
        QCOMPARE(recorded.reporter->breadcrumbs, threads * perThread);
    }

    // A breadcrumb without a hand-written label is filed under the file and function it is logged
    // from, and a lambda under the function it is written in.
    void filesABreadcrumbWhereItIsLogged()
    {
        RecordedLog recorded;
        const unsigned line = __LINE__ + 1;
        recorded.log.breadcrumb(u"direct"_s);
        [&] { recorded.log.breadcrumb(u"lambda"_s); }();
        logFromTemplatedReturn(recorded.log);
        const QString here = u"tst_CrashReporting:filesABreadcrumbWhereItIsLogged()"_s;
        const QStringList lines = recorded.echo.lines();
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], u"Breadcrumb: direct from %1 at line %2"_s.arg(here).arg(line));
        QCOMPARE(lines[1], u"Breadcrumb: lambda from %1 at line %2"_s.arg(here).arg(line + 1));
        QVERIFY2(
            lines[2].startsWith(
                u"Breadcrumb: templated from tst_CrashReporting:logFromTemplatedReturn() at "_s),
            qPrintable(lines[2]));
        QCOMPARE(recorded.reporter->breadcrumbs, 3);
    }

    void readsDsns()
    {
        const std::optional<SentryDsn> dsn =
            SentryDsn::parse(u"http://abc:def@host:9000/sub/path/7"_s);
        QVERIFY(dsn);
        QCOMPARE(dsn->envelopeUrl().toString(), u"http://host:9000/sub/path/api/7/envelope/"_s);
        QCOMPARE(dsn->authHeader(u"c/1"_s),
                 "Sentry sentry_version=7, sentry_client=c/1, sentry_key=abc, sentry_secret=def");
        for (const QString &invalid : {u"https://host/1"_s, u"https://abc@host/"_s,
                                       u"ftp://abc@host/1"_s, u"https://abc@host/1?x=y"_s})
            QVERIFY2(!SentryDsn::parse(invalid), qPrintable(invalid));

        // Crash reporting starts only with a valid DSN, and keeps its reports in the user's cache.
        QVERIFY(!SentryClient::optionsFor(QString()));
        QVERIFY(!SentryClient::optionsFor(u"ftp://abc@host/1"_s));
        QCOMPARE(SentryClient::optionsFor(dsn->toString())->cacheDirectory,
                 qEnvironmentVariable("XDG_CACHE_HOME") + u"/Voxlume/crash-reports"_s);
    }

    void deliversAnErrorWithTheNewestHundredSteps()
    {
        const auto log = logTo(m_receiver->port());
        for (int i = 0; i < 150; ++i)
            log->logBreadcrumb(QString::number(i), u"A"_s, u"b()"_s, 1);
        log->logBreadcrumb(u"last"_s, u"Core/ListeningModel"_s, u"startListening()"_s, 10);
        log->logErrorMessage(u"Speech recognition is not available."_s, u"Core/ListeningModel"_s,
                             u"_errorMessage"_s, 18);

        QTRY_COMPARE(m_receiver->requests().size(), 1);
        const HttpReceiver::Request request = m_receiver->requests().first();
        QCOMPARE(request.path, "/api/42/envelope/");
        QCOMPARE(request.headers.value("x-sentry-auth"),
                 "Sentry sentry_version=7, sentry_client=voxlume.sentry/test, sentry_key=public");
        const QJsonObject event = eventIn(request.body);
        QCOMPARE(event[u"level"_s].toString(), u"error"_s);
        const QJsonArray trail = event[u"breadcrumbs"_s][u"values"_s].toArray();
        QCOMPARE(trail.size(), 100);
        QCOMPARE(trail.first()[u"message"_s].toString(), u"51"_s);
        QCOMPARE(trail.last()[u"message"_s].toString(), u"last"_s);

        // An error message is named after where it was logged from.
        const QJsonObject exception = exceptionOf(event);
        QCOMPARE(exception[u"type"_s].toString(), u"ListeningModel:_errorMessage"_s);
        QCOMPARE(exception[u"value"_s].toString(), u"Speech recognition is not available."_s);
        QCOMPARE(exception[u"mechanism"_s][u"meta"_s][u"ns_error"_s][u"code"_s].toInt(), 18);

        // The library's own frames are the app's; the test program's are not.
        bool libraryInApp = false;
        bool otherInApp = false;
        for (const QJsonValue frame : exception[u"stacktrace"_s][u"frames"_s].toArray()) {
            (frame[u"package"_s].toString().contains(u"libVoxlumeCore"_s) ? libraryInApp
                                                                          : otherInApp) |=
                frame[u"in_app"_s].toBool();
        }
        QVERIFY(libraryInApp && !otherInApp);
        QTRY_VERIFY(queued().isEmpty());
    }

    void aReportWaitsOnDiskWhileTheServerIsDown()
    {
        const quint16 noServer = [] {
            HttpReceiver closed;
            closed.listen();
            return closed.port();
        }();
        {
            const auto log = logTo(noServer);
            log->logErrorMessage(u"while offline"_s, u"A"_s, u"b()"_s, 3);
            QTest::qWait(500);
        }
        QCOMPARE(queued().size(), 1);

        // The next start sends it.
        const auto log = logTo(m_receiver->port());
        QTRY_COMPARE(m_receiver->requests().size(), 1);
        QCOMPARE(sentValue(0), u"while offline"_s);
        QTRY_VERIFY(queued().isEmpty());
    }

    void aRateLimitHoldsEverythingAndARefusalIsFinal()
    {
        m_receiver->queueResponse(
            {.status = 429, .headers = {std::pair("Retry-After"_ba, "1"_ba)}, .body = {}});
        m_receiver->queueResponse({.status = 400, .headers = {}, .body = "bad envelope"});
        const auto log = logTo(m_receiver->port());
        log->logErrorMessage(u"first"_s, u"A"_s, u"b()"_s, 1);
        QTRY_COMPARE(m_receiver->requests().size(), 1);
        log->logErrorMessage(u"second"_s, u"A"_s, u"b()"_s, 2);
        QTest::qWait(400);
        QCOMPARE(m_receiver->requests().size(), 1);
        QCOMPARE(queued().size(), 2);

        // The first is refused when sent again, and dropped; the second goes after it.
        QTRY_COMPARE(m_receiver->requests().size(), 3);
        QCOMPARE(sentValue(1), u"first"_s);
        QCOMPARE(sentValue(2), u"second"_s);
        QTRY_VERIFY(queued().isEmpty());
    }

    void readsRateLimitHeaders_data()
    {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QByteArray>("rateLimits");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("seconds");

        QTest::newRow("HTTP date")
            << "Sun, 06 Dec 2026 12:00:30 GMT"_ba << QByteArray() << 429 << 30;
        QTest::newRow("nothing said") << QByteArray() << QByteArray() << 429 << 60;
        QTest::newRow("sentry header wins") << "5"_ba
                                            << "60:error:org, 10:transaction:org"_ba << 429 << 60;
        QTest::newRow("all categories") << QByteArray() << "30::key"_ba << 200 << 30;
        QTest::newRow("other category") << QByteArray() << "30:transaction:key"_ba << 200 << 0;
    }

    void readsRateLimitHeaders()
    {
        QFETCH(QByteArray, retryAfter);
        QFETCH(QByteArray, rateLimits);
        QFETCH(int, status);
        QFETCH(int, seconds);

        const QDateTime now(QDate(2026, 12, 6), QTime(12, 0), Qt::UTC);
        QCOMPARE(SentryTransport::rateLimitSeconds(retryAfter, rateLimits, status, now), seconds);
    }

    void theQueueKeepsTheNewestEnvelopesPrivately()
    {
        EnvelopeQueue queue(m_cache->path() + u"/queue"_s, 3);
        for (int i = 0; i < 5; ++i)
            QVERIFY(queue.store(QByteArray::number(i)));
        const QStringList pending = queue.pending();
        QCOMPARE(pending.size(), 3);
        QCOMPARE(queue.read(pending.first()), "2");
        QCOMPARE(queue.read(pending.last()), "4");
        QCOMPARE(QFileInfo(queue.directory()).permissions() & 0x0077, 0);
        QCOMPARE(QFileInfo(pending.first()).permissions() & 0x0077, 0);
    }

    void aCrashIsReportedAtTheNextStart_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("crashesInLibrary");

        QTest::newRow("fatal error")
            << u"fatal"_s << SIGABRT << u"Fatal error"_s << u"Break the world"_s << true;
        QTest::newRow("the settings window's button")
            << u"button"_s << SIGABRT << u"Fatal error"_s << u"Break the world"_s << true;
        QTest::newRow("segmentation fault") << u"segv"_s << SIGSEGV << u"SIGSEGV"_s
                                            << u"The program was stopped by a signal"_s << false;
    }

    void aCrashIsReportedAtTheNextStart()
    {
        QFETCH(QString, mode);
        QFETCH(int, signal);
        QFETCH(QString, type);
        QFETCH(QString, value);
        QFETCH(bool, crashesInLibrary);

        QProcess crashing;
        crashing.start(QStringLiteral(CRASH_HELPER), {m_cache->path(), mode});
        QVERIFY(crashing.waitForFinished());
        QCOMPARE(crashing.exitStatus(), QProcess::CrashExit);
        QCOMPARE(crashing.exitCode(), signal);
        if (signal == SIGABRT)
            QVERIFY(crashing.readAllStandardError().contains("Fatal error: Break the world\n"));

        const EnvelopeQueue queue(m_cache->path(), 10);
        QCOMPARE(queue.pending().size(), 1);
        QCOMPARE(QFileInfo(queue.pending().first()).permissions() & 0x0077, 0);
        const QJsonObject event = eventIn(*queue.read(queue.pending().first()));
        QCOMPARE(event[u"level"_s].toString(), u"fatal"_s);
        QCOMPARE(event[u"release"_s].toString(), u"voxlume@test"_s);
        const QJsonArray trail = event[u"breadcrumbs"_s][u"values"_s].toArray();
        QCOMPARE(trail.size(), 2);
        QCOMPARE(trail[0][u"message"_s].toString(), u"Opening \"settings\""_s);

        const QJsonObject exception = exceptionOf(event);
        QCOMPARE(exception[u"type"_s].toString(), type);
        QCOMPARE(exception[u"value"_s].toString(), value);
        QCOMPARE(exception[u"mechanism"_s][u"meta"_s][u"signal"_s][u"number"_s].toInt(), signal);
        // The library's frames are the app's own; the helper program's are not.
        const QJsonArray frames = exception[u"stacktrace"_s][u"frames"_s].toArray();
        const auto hasFrame = [&](const QString &package, bool inApp) {
            return std::any_of(frames.begin(), frames.end(), [&](const QJsonValue &frame) {
                return frame[u"package"_s].toString().endsWith(package) &&
                       frame[u"in_app"_s].toBool() == inApp;
            });
        };
        QVERIFY(hasFrame(u"/crash-helper"_s, false));
        QCOMPARE(hasFrame(u"/libVoxlumeCore.so.0"_s, true), crashesInLibrary);
    }
};

VOXLUME_TEST_MAIN(TestCrashReporting)
#include "tst_CrashReporting.moc"
