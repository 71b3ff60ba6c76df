// An endless answer: a server (a second process) sends a body that never ends, as fast as the
// connection takes it, and each client runs one call against it in a process of its own. Prints
// each call's peak resident memory and how long it took to end, beside a peer in the same run: a
// call of the same client that gets a short answer.
// usage: bench_endless_answer [memory guard MiB 2048]
// A client that grows past the guard is stopped and reported as over it.
#include "core/assistant/local_ai_client.h"
#include "core/platform/platform_registry.h"
#include "core/session/api_client.h"
#include "core/session/api_exception.h"
#include "support/peak_memory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>

namespace {

using test_support::statusKiB;

// The server: "/small" paths get a short JSON answer, every other path an endless JSON text.
int serve()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 1;
    std::printf("%d\n", int(server.serverPort()));
    std::fflush(stdout);
    const QByteArray chunk(1 << 20, 'a');
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            auto header = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, header, &chunk] {
                const bool answered = header->contains("\r\n\r\n");
                *header += socket->readAll();
                if (answered || !header->contains("\r\n\r\n"))
                    return;
                const bool small = header->contains("/small");
                if (small) {
                    const QByteArray body = R"({"choices":[{"message":{"content":"ok"}}]})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    socket->disconnectFromHost();
                    return;
                }
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n\"");
                // Keep a few chunks queued at all times: as fast as the reader takes them.
                auto feed = [socket, &chunk] {
                    while (socket->bytesToWrite() < 4 * chunk.size())
                        socket->write(chunk);
                };
                QObject::connect(socket, &QTcpSocket::bytesWritten, socket, feed);
                feed();
            });
        }
    });
    return QCoreApplication::exec();
}

struct Outcome {
    bool done = false;
    QString text;
};

QCoro::Task<void> apiCall(ApiClient* client, QString path, Outcome* out)
{
    try {
        co_await client->dictGet(path);
        out->text = QStringLiteral("answered");
    } catch (const ApiException& e) {
        out->text = e.toString();
    } catch (const std::exception& e) {
        out->text = errorMessage(e);
    }
    out->done = true;
}

QCoro::Task<void> aiCall(std::shared_ptr<LocalAiCall> call, Outcome* out)
{
    try {
        const LocalAiAnswer answer = co_await call->answer();
        out->text = QStringLiteral("answered: ") + answer.text;
    } catch (const LocalAiException& e) {
        out->text = e.message();
    } catch (const std::exception& e) {
        out->text = QString::fromUtf8(e.what());
    }
    out->done = true;
}

// One client call in this process; prints "<peak KiB> <milliseconds> <outcome>".
int client(const QString& kind, quint16 port, bool small, qint64 guardKiB)
{
    // The guard watches from its own thread: a flooded event loop must not keep it from looking.
    std::atomic<bool> finished{false};
    std::thread guard([&] {
        while (!finished) {
            if (statusKiB("VmRSS:") > guardKiB) {
                std::printf("%lld -1 over the memory guard\n", statusKiB("VmHWM:"));
                std::fflush(stdout);
                std::_Exit(0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });

    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);
    const QString path = small ? QStringLiteral("/small") : QStringLiteral("/endless");
    PlatformRegistry registry;
    QNetworkAccessManager network;
    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<ApiClient> api;
    std::optional<QCoro::Task<void>> running;
    if (kind == QLatin1String("api")) {
        api = std::make_unique<ApiClient>(base, registry);
        running = apiCall(api.get(), QStringLiteral("/dict/v1/words") + path, &outcome);
    } else {
        LocalAiClient ai(network);
        LocalAiAccess access;
        access.configuration.endpoint = base + path + QStringLiteral("/chat/completions");
        access.configuration.model = QStringLiteral("m");
        running = aiCall(ai.start(access, QStringLiteral("q")), &outcome);
    }
    while (!outcome.done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const qint64 ms = timer.elapsed();
    finished = true;
    guard.join();
    std::printf("%lld %lld %s\n", statusKiB("VmHWM:"), ms, qPrintable(outcome.text));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("--serve"))
        return serve();
    if (args.value(1) == QLatin1String("--client"))
        return client(args.value(2), quint16(args.value(3).toUInt()), args.value(4) == QLatin1String("small"),
                      args.value(5).toLongLong());

    const qint64 guardMiB = args.size() > 1 ? args.value(1).toLongLong() : 2048;
    QProcess server;
    server.start(app.applicationFilePath(), {QStringLiteral("--serve")});
    if (!server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    const QString port = QString::fromLatin1(server.readLine().trimmed());
    for (const QString& kind : {QStringLiteral("api"), QStringLiteral("ai")}) {
        for (const QString& size : {QStringLiteral("small"), QStringLiteral("endless")}) {
            QProcess call;
            call.start(app.applicationFilePath(), {QStringLiteral("--client"), kind, port, size,
                                                   QString::number(guardMiB * 1024)});
            call.waitForFinished(180000);
            const QList<QByteArray> fields = call.readAllStandardOutput().trimmed().split(' ');
            const QString name = (kind == QLatin1String("api") ? QStringLiteral("service_client_")
                                                               : QStringLiteral("assistant_client_"))
                + size;
            std::printf("%s_peak_rss %.1f MiB\n", qPrintable(name), fields.value(0).toDouble() / 1024);
            std::printf("%s_duration %s ms\n", qPrintable(name), fields.value(1).constData());
            std::printf("%s_outcome %s\n", qPrintable(name), fields.mid(2).join(' ').constData());
            std::fflush(stdout);
        }
    }
    server.kill();
    server.waitForFinished();
    return 0;
}
