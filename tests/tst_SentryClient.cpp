// SPDX-License-Identifier: GPL-3.0-or-later
#include "HttpReceiver.h"
#include "Logging.h"
#include "Platform/CrashReporting/EnvelopeQueue.h"
#include "Platform/CrashReporting/SentryClient.h"
#include "Platform/CrashReporting/SentryTransport.h"
#include "TestMain.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace Qt::Literals::StringLiterals;

namespace {

struct Envelope
{
    QJsonObject header;
    QJsonObject itemHeader;
    QByteArray payloadBytes;
    QJsonObject payload;
};

Envelope parseEnvelope(const QByteArray &body)
{
    const QList<QByteArray> lines = body.split('\n');
    Envelope envelope;
    envelope.header = QJsonDocument::fromJson(lines.value(0)).object();
    envelope.itemHeader = QJsonDocument::fromJson(lines.value(1)).object();
    envelope.payloadBytes = lines.value(2);
    envelope.payload = QJsonDocument::fromJson(envelope.payloadBytes).object();
    return envelope;
}

QJsonObject exceptionOf(const Envelope &envelope)
{
    return envelope.payload[u"exception"_s][u"values"_s][0].toObject();
}

} // namespace

class TestSentryClient : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_cache;
    std::unique_ptr<HttpReceiver> m_server;
    HttpReceiver &receiver() { return *m_server; }

    SentryOptions optionsFor(quint16 port) const
    {
        return SentryOptions{
            .dsn = *SentryDsn::parse(u"http://public@127.0.0.1:%1/42"_s.arg(port)),
            .tracesSampleRate = 1.0,
            .inAppIncludes = {u"VoxlumeCore"_s},
            .release = u"voxlume@0.1.0"_s,
            .clientName = u"voxlume.sentry/0.1.0"_s,
            .cacheDirectory = m_cache->path(),
        };
    }

    std::unique_ptr<Logging> logTo(quint16 port)
    {
        return std::make_unique<Logging>(std::make_unique<SentryClient>(optionsFor(port)));
    }

    QStringList queued() const { return EnvelopeQueue(m_cache->path(), 100).pending(); }

    static quint16 portWithNoServer()
    {
        HttpReceiver closed;
        closed.listen();
        return closed.port();
    }

private Q_SLOTS:
    void init()
    {
        m_cache = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<HttpReceiver>();
        QVERIFY(m_server->listen());
    }

    void cleanup() { m_server.reset(); }

    void parsesDsns_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("auth");

        QTest::newRow("hosted") << u"https://abc@o1.ingest.example.io/123"_s
                                << u"https://o1.ingest.example.io/api/123/envelope/"_s
                                << u"Sentry sentry_version=7, sentry_client=c/1, sentry_key=abc"_s;
        QTest::newRow("secret, port, path") << u"http://abc:def@host:9000/sub/path/7"_s
                                            << u"http://host:9000/sub/path/api/7/envelope/"_s
                                            << u"Sentry sentry_version=7, sentry_client=c/1, "
                                               u"sentry_key=abc, sentry_secret=def"_s;
        QTest::newRow("no key") << u"https://host/1"_s << QString() << QString();
        QTest::newRow("no project") << u"https://abc@host/"_s << QString() << QString();
        QTest::newRow("other scheme") << u"ftp://abc@host/1"_s << QString() << QString();
        QTest::newRow("query") << u"https://abc@host/1?x=y"_s << QString() << QString();
        QTest::newRow("not a URL") << u"abc"_s << QString() << QString();
    }

    void parsesDsns()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, url);
        QFETCH(QString, auth);

        const std::optional<SentryDsn> parsed = SentryDsn::parse(dsn);
        QCOMPARE(parsed.has_value(), !url.isEmpty());
        if (!parsed)
            return;
        QCOMPARE(parsed->envelopeUrl().toString(), url);
        QCOMPARE(QString::fromUtf8(parsed->authHeader(u"c/1"_s)), auth);
    }

    void deliversAnErrorWithItsTrail()
    {
        const auto log = logTo(receiver().port());
        log->logBreadcrumb(u"first"_s, u"Core/ListeningModel"_s, u"startListening()"_s, 10);
        log->logBreadcrumb(QString(), u"Core/ListeningModel"_s, u"stopListening()"_s, 20);
        log->logErrorMessage(u"Speech recognition is not available."_s, u"Core/ListeningModel"_s,
                             u"_errorMessage"_s, 18);

        QTRY_COMPARE(receiver().requests().size(), 1);
        const HttpReceiver::Request request = receiver().requests().first();
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.path, "/api/42/envelope/");
        QCOMPARE(request.headers.value("content-type"), "application/x-sentry-envelope");
        const QByteArray auth = request.headers.value("x-sentry-auth");
        QVERIFY2(auth.startsWith("Sentry sentry_version=7, ") && auth.contains("sentry_key=public"),
                 auth.constData());

        QVERIFY(request.body.endsWith('\n'));
        QCOMPARE(request.body.count('\n'), 3);
        const Envelope envelope = parseEnvelope(request.body);
        const QString eventId = envelope.payload[u"event_id"_s].toString();
        QCOMPARE(eventId.size(), 32);
        QCOMPARE(envelope.header[u"event_id"_s].toString(), eventId);
        QCOMPARE(envelope.header[u"dsn"_s].toString(),
                 optionsFor(receiver().port()).dsn.toString());
        QCOMPARE(envelope.itemHeader[u"type"_s].toString(), u"event"_s);
        QCOMPARE(envelope.itemHeader[u"length"_s].toInteger(), envelope.payloadBytes.size());
        QCOMPARE(envelope.payload[u"level"_s].toString(), u"error"_s);
        QCOMPARE(envelope.payload[u"release"_s].toString(), u"voxlume@0.1.0"_s);

        const QJsonArray trail = envelope.payload[u"breadcrumbs"_s][u"values"_s].toArray();
        QCOMPARE(trail.size(), 2);
        QCOMPARE(trail[0][u"category"_s].toString(), u"ListeningModel:startListening()"_s);
        QCOMPARE(trail[0][u"message"_s].toString(), u"first"_s);
        QCOMPARE(trail[0][u"level"_s].toString(), u"info"_s);
        QVERIFY(QDateTime::fromString(trail[0][u"timestamp"_s].toString(), Qt::ISODateWithMs)
                    .isValid());
        QCOMPARE(trail[1][u"category"_s].toString(), u"ListeningModel:stopListening()"_s);
        QCOMPARE(trail[1][u"message"_s].toString(), QString());

        const QJsonObject exception = exceptionOf(envelope);
        QCOMPARE(exception[u"type"_s].toString(), u"ListeningModel:_errorMessage"_s);
        QCOMPARE(exception[u"value"_s].toString(), u"Speech recognition is not available."_s);
        const QJsonObject mechanism = exception[u"mechanism"_s].toObject();
        QCOMPARE(mechanism[u"meta"_s][u"ns_error"_s][u"code"_s].toInt(), 18);
        QCOMPARE(mechanism[u"meta"_s][u"ns_error"_s][u"domain"_s].toString(),
                 u"ListeningModel:_errorMessage"_s);
        QCOMPARE(mechanism[u"data"_s][u"code"_s].toInt(), 18);
        QCOMPARE(mechanism[u"data"_s][u"domain"_s].toString(), u"ListeningModel:_errorMessage"_s);

        // The library's own frames are the app's; the test program's are not.
        bool libraryFrameInApp = false;
        bool otherFrameInApp = false;
        for (const QJsonValue frame : exception[u"stacktrace"_s][u"frames"_s].toArray()) {
            const bool inLibrary = frame[u"package"_s].toString().contains(u"libVoxlumeCore"_s);
            libraryFrameInApp |= inLibrary && frame[u"in_app"_s].toBool();
            otherFrameInApp |= !inLibrary && frame[u"in_app"_s].toBool();
        }
        QVERIFY(libraryFrameInApp);
        QVERIFY(!otherFrameInApp);

        QTRY_VERIFY(queued().isEmpty());
    }

    void theTrailKeepsTheNewestHundredSteps()
    {
        const auto log = logTo(receiver().port());
        for (int i = 0; i < 150; ++i)
            log->logBreadcrumb(QString::number(i), u"A"_s, u"b()"_s, 1);
        log->logErrorMessage(u"x"_s, u"A"_s, u"b()"_s, 2);

        QTRY_COMPARE(receiver().requests().size(), 1);
        const QJsonArray trail = parseEnvelope(receiver().requests().first().body)
                                     .payload[u"breadcrumbs"_s][u"values"_s]
                                     .toArray();
        QCOMPARE(trail.size(), 100);
        QCOMPARE(trail.first()[u"message"_s].toString(), u"50"_s);
        QCOMPARE(trail.last()[u"message"_s].toString(), u"149"_s);
    }

    void aReportWaitsOnDiskWhileTheServerIsDown()
    {
        {
            const auto log = logTo(portWithNoServer());
            log->logErrorMessage(u"while offline"_s, u"A"_s, u"b()"_s, 3);
            QTest::qWait(500);
            QCOMPARE(queued().size(), 1);
        }
        QCOMPARE(queued().size(), 1);

        // The next start sends it.
        const auto log = logTo(receiver().port());
        QTRY_COMPARE(receiver().requests().size(), 1);
        QCOMPARE(exceptionOf(parseEnvelope(receiver().requests().first().body))
                     .value(u"value"_s)
                     .toString(),
                 u"while offline"_s);
        QTRY_VERIFY(queued().isEmpty());
    }

    void aRateLimitHoldsEverythingUntilItHasPassed()
    {
        receiver().queueResponse(
            {.status = 429, .headers = {std::pair("Retry-After"_ba, "1"_ba)}, .body = {}});
        const auto log = logTo(receiver().port());
        log->logErrorMessage(u"first"_s, u"A"_s, u"b()"_s, 1);
        QTRY_COMPARE(receiver().requests().size(), 1);
        log->logErrorMessage(u"second"_s, u"A"_s, u"b()"_s, 2);
        QTest::qWait(400);
        QCOMPARE(receiver().requests().size(), 1);
        QCOMPARE(queued().size(), 2);

        QTRY_COMPARE(receiver().requests().size(), 3);
        const auto valueOf = [&](int i) {
            return exceptionOf(parseEnvelope(receiver().requests().at(i).body))
                .value(u"value"_s)
                .toString();
        };
        QCOMPARE(valueOf(1), u"first"_s);
        QCOMPARE(valueOf(2), u"second"_s);
        QTRY_VERIFY(queued().isEmpty());
    }

    void readsRateLimitHeaders_data()
    {
        QTest::addColumn<QByteArray>("retryAfter");
        QTest::addColumn<QByteArray>("rateLimits");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("seconds");

        QTest::newRow("seconds") << "120"_ba << QByteArray() << 429 << 120;
        QTest::newRow("HTTP date")
            << "Sun, 06 Dec 2026 12:00:30 GMT"_ba << QByteArray() << 429 << 30;
        QTest::newRow("nothing said") << QByteArray() << QByteArray() << 429 << 60;
        QTest::newRow("not limited") << QByteArray() << QByteArray() << 200 << 0;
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

    void aRefusedReportIsNotSentAgain()
    {
        receiver().queueResponse({.status = 400, .headers = {}, .body = "bad envelope"});
        const auto log = logTo(receiver().port());
        log->logErrorMessage(u"refused"_s, u"A"_s, u"b()"_s, 1);
        QTRY_VERIFY(queued().isEmpty());
        QCOMPARE(receiver().requests().size(), 1);
    }

    void theQueueKeepsTheNewestEnvelopes()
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
};

VOXLUME_TEST_MAIN(TestSentryClient)
#include "tst_SentryClient.moc"
