/*
 * Checks the rules for a local AI configuration, the filling of prompt templates, and how
 * LocalAiSettings keeps the settings file, the key store and its own state in step. A save puts
 * the key in the key store under the configuration's secretId, and the file must never contain the
 * key itself. The tests then make a step fail, or run late, and check that the earlier state
 * survives and no stray key remains. Tests that store anything build their own TestServices, and a
 * second LocalAiSettings on the same services shows what a fresh load would find.
 */
#include "core/assistant/local_ai_settings.h"
#include "support/run_task.h"
#include "support/test_services.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

namespace {

const QString kEndpoint = u"请填写完整的 HTTPS /chat/completions 地址；本机服务可用 HTTP。地址不能含密钥、查询参数或片段。"_s;
const QString kModel = u"请填写服务商提供的模型名称（1–200 个字符）"_s;
const QString kPrompt = u"提示词需为 1–12000 个字符；词语模板保留 {word}，句子模板保留 {sentence}"_s;

// Sets only the endpoint and the model. The prompts keep their defaults, which must themselves
// pass validation for the save tests to work.
LocalAiConfiguration config(const QString& endpoint, const QString& model = u"gpt-test"_s)
{
    LocalAiConfiguration c;
    c.endpoint = endpoint;
    c.model = model;
    return c;
}

// An empty result means the configuration was accepted. Exceptions of other types are not caught
// and fail the test.
QString validationError(const LocalAiConfiguration& c)
{
    try {
        c.validate();
    } catch (const LocalAiException& e) {
        return e.message();
    }
    return {};
}

// Runs the event loop until the load has ended. Whether it succeeded is read from error() and
// loadFailed() afterwards; reload asks for the file to be read again after an earlier load.
void waitLoaded(LocalAiSettings& settings, bool reload = false)
{
    QFuture<void> f = settings.load(reload);
    QVERIFY(spinUntil([&] { return f.isFinished(); }));
}

// The key has three meanings: nullopt keeps the stored key, an empty string removes it, and any
// other text replaces it. An empty result means the save succeeded.
QString saveError(LocalAiSettings& settings, const LocalAiConfiguration& c, std::optional<QString> key)
{
    auto error = runTaskError(settings.save(c, std::move(key)));
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const LocalAiException& e) {
        return e.message();
    } catch (...) {
        return u"<other>"_s;
    }
}

} // namespace

class TestLocalAiSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void validation_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("wordPrompt");
        QTest::addColumn<QString>("error");
        const QString word = defaultLocalAiWordPrompt;
        QTest::newRow("https any host") << u"https://api.example.com/v1/chat/completions"_s << u"m"_s << word << QString();
        QTest::newRow("trimmed") << u"  https://api.example.com/chat/completions \n"_s << u"m"_s << word << QString();
        QTest::newRow("http localhost port") << u"http://localhost:11434/v1/chat/completions"_s << u"m"_s << word << QString();
        // Host names are compared without regard to case.
        QTest::newRow("http LOCALHOST") << u"http://LocalHost/chat/completions"_s << u"m"_s << word << QString();
        QTest::newRow("http 127.0.0.5") << u"http://127.0.0.5:8080/chat/completions"_s << u"m"_s << word << QString();
        QTest::newRow("http [::1]") << u"http://[::1]:8080/chat/completions"_s << u"m"_s << word << QString();
        // Plain HTTP is for this machine only, so an address on the private network is refused as
        // well.
        QTest::newRow("http private net") << u"http://192.168.1.2/chat/completions"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("http 128.0.0.1") << u"http://128.0.0.1/chat/completions"_s << u"m"_s << word << kEndpoint;
        // Guards against a test for the prefix "localhost", which this foreign host would pass.
        QTest::newRow("http localhost.evil") << u"http://localhost.evil.com/chat/completions"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("ftp") << u"ftp://api.example.com/chat/completions"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("no host") << u"https:///chat/completions"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("relative") << u"/v1/chat/completions"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("empty") << QString() << u"m"_s << word << kEndpoint;
        QTest::newRow("user info") << u"https://key@api.example.com/chat/completions"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("query") << u"https://api.example.com/chat/completions?a=1"_s << u"m"_s << word << kEndpoint;
        // A bare question mark counts as a query, although nothing follows it.
        QTest::newRow("empty query") << u"https://api.example.com/chat/completions?"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("fragment") << u"https://api.example.com/chat/completions#x"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("trailing slash") << u"https://api.example.com/chat/completions/"_s << u"m"_s << word << kEndpoint;
        // An encoded slash does not separate path segments, so the path must be checked before
        // decoding.
        QTest::newRow("encoded slash") << u"https://api.example.com/chat%2Fcompletions"_s << u"m"_s << word << kEndpoint;
        QTest::newRow("model 200") << u"https://a.example/chat/completions"_s << QString(200, u'm') << word << QString();
        QTest::newRow("model 201") << u"https://a.example/chat/completions"_s << QString(201, u'm') << word << kModel;
        QTest::newRow("model spaces") << u"https://a.example/chat/completions"_s << u"   "_s << word << kModel;
        QTest::newRow("model line feed") << u"https://a.example/chat/completions"_s << u"a\nb"_s << word << kModel;
        // The placeholder takes 6 characters and the filler 11994, which makes exactly 12000. The
        // row with one more character is refused.
        const QString longWord = u"{word}"_s + QString(12000 - 6, u'x');
        QTest::newRow("prompt 12000") << u"https://a.example/chat/completions"_s << u"m"_s << longWord << QString();
        QTest::newRow("prompt 12001") << u"https://a.example/chat/completions"_s << u"m"_s << longWord + u'x' << kPrompt;
        // A word template needs {word}; having the placeholder of the sentence template does not
        // help.
        QTest::newRow("prompt no {word}") << u"https://a.example/chat/completions"_s << u"m"_s << u"讲解 {sentence}"_s << kPrompt;
    }
    void validation()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, model);
        QFETCH(QString, wordPrompt);
        QFETCH(QString, error);
        LocalAiConfiguration c = config(endpoint, model);
        c.wordPrompt = wordPrompt;
        QCOMPARE(validationError(c), error);
    }

    void renderPrompt_data()
    {
        QTest::addColumn<QString>("templateText");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all three") << u"{sentence}|{word}|{translation}|{word}"_s << u"go"_s << u"S|go|T|go"_s;
        // Filling is a single pass. The word's value is itself "{sentence}" and must come out
        // unchanged, while the template's own {sentence} becomes S.
        QTest::newRow("values not rescanned") << u"{word}-{sentence}"_s << u"{sentence}"_s << u"{sentence}-S"_s;
        // Only the exact spelling matches, without spaces or capitals. In {{word}} the inner part
        // is replaced and the outer braces stay, giving {go}.
        QTest::newRow("other braces kept") << u"{Word} { word} {{word}}"_s << u"go"_s << u"{Word} { word} {go}"_s;
        QTest::newRow("empty value removes") << u"a{word}b"_s << QString() << u"ab"_s;
        QTest::newRow("no placeholder") << u"plain"_s << u"go"_s << u"plain"_s;
    }
    void renderPrompt()
    {
        QFETCH(QString, templateText);
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(renderLocalAiPrompt(templateText, u"S"_s, u"T"_s, word), expected);
    }

    // A missing file is the normal first start, not an error: the defaults apply, and the load
    // still counts as revision 1.
    void noFileLoadsDefaults()
    {
        TestServices services;
        std::unique_ptr<LocalAiSettings> settings(services->newLocalAiSettings());
        waitLoaded(*settings);
        QVERIFY(!settings->configuration().configured());
        QCOMPARE(settings->configuration().wordPrompt, defaultLocalAiWordPrompt);
        QCOMPARE(settings->revision(), 1);
        QVERIFY(!settings->error());
        QVERIFY(!settings->loadFailed());
    }

    void fileSizeLimit()
    {
        TestServices services;
        const QString path = services.dirs.dataDir() + u"/local_ai_settings.json"_s;
        QByteArray bytes = config(u"https://a.example/chat/completions"_s).toJson();
        // Spaces after the JSON value are allowed, so the padding brings the file to exactly
        // maxFileBytes and leaves its meaning alone.
        bytes += QByteArray(FileLocalAiConfigurationStore::maxFileBytes - bytes.size(), ' ');
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The file stays open for the extra byte written later, so the bytes must be flushed for
        // the load to see them.
        f.flush();
        std::unique_ptr<LocalAiSettings> settings(services->newLocalAiSettings());
        waitLoaded(*settings);
        QVERIFY(!settings->error());
        QVERIFY(settings->configuration().configured());
        // One byte past the limit. The content is still valid JSON, so only the size can make the
        // reload fail.
        f.write(" ");
        f.close();
        waitLoaded(*settings, true);
        QCOMPARE(settings->error().value_or(QString()), u"本机 AI 配置文件过大"_s);
        QVERIFY(settings->loadFailed());
        // After a failed load a save is refused, so a file whose content could not be read is not
        // overwritten.
        QCOMPARE(saveError(*settings, config(u"https://b.example/chat/completions"_s), QString()),
                 u"请先重新读取本机 AI 配置，再进行修改"_s);
    }

    void keyStoredAndReadBack()
    {
        TestServices services;
        std::unique_ptr<LocalAiSettings> settings(services->newLocalAiSettings());
        // No load comes before this save. The spaces around the key are trimmed, as the stored
        // item shows below.
        QCOMPARE(saveError(*settings, config(u"https://a.example/v1/chat/completions"_s), u"  sk-1  "_s), QString());
        QVERIFY(settings->hasApiKey());
        const auto id = settings->configuration().secretId;
        QVERIFY(id && LocalAiConfiguration::validSecretId(*id));
        QCOMPARE(services.platform.keyStore->items.value(*id), u"sk-1"_s);
        QFile file(services.dirs.dataDir() + u"/local_ai_settings.json"_s);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The key belongs in the key store only; its text must not appear anywhere in the file.
        QVERIFY(!file.readAll().contains("sk-1"));

        // Stands for the next start of the program: it has only the file and the key store to work
        // from.
        std::unique_ptr<LocalAiSettings> other(services->newLocalAiSettings());
        waitLoaded(*other);
        QCOMPARE(other->access().apiKey.value_or(QString()), u"sk-1"_s);

        // A second new key gets a new item and the old one goes.
        QCOMPARE(saveError(*settings, config(u"https://a.example/v1/chat/completions"_s), u"sk-2"_s), QString());
        // The new key gets a new id instead of overwriting the old item, so a save that fails
        // later can still fall back on the old key.
        QVERIFY(settings->configuration().secretId != id);
        QCOMPARE(services.platform.keyStore->items.size(), 1);
        // An empty key removes it.
        QCOMPARE(saveError(*settings, config(u"https://a.example/v1/chat/completions"_s), QString()), QString());
        QVERIFY(!settings->hasApiKey());
        QVERIFY(!settings->configuration().secretId);
        QVERIFY(services.platform.keyStore->items.isEmpty());
    }

    void keyFormatRefused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("line feed") << u"sk-1\nX-Evil: 1"_s;
        QTest::newRow("carriage return") << u"sk-1\rX"_s;
        // Whitespace is trimmed at the ends only; a tab inside the key is refused.
        QTest::newRow("tab inside") << u"sk\t1"_s;
        QTest::newRow("too long") << QString(8193, u'k');
    }
    void keyFormatRefused()
    {
        QFETCH(QString, key);
        TestServices services;
        std::unique_ptr<LocalAiSettings> settings(services->newLocalAiSettings());
        QCOMPARE(saveError(*settings, config(u"https://a.example/chat/completions"_s), key), u"API 密钥格式无效"_s);
        // The format is checked before the key store is touched.
        QCOMPARE(services.platform.keyStore->writes, 0);
    }

    void failedFileWriteRollsBackNewKey()
    {
        TestServices services;
        std::unique_ptr<LocalAiSettings> settings(services->newLocalAiSettings());
        const LocalAiConfiguration first = config(u"https://a.example/chat/completions"_s);
        QCOMPARE(saveError(*settings, first, u"old"_s), QString());
        const auto oldId = settings->configuration().secretId;
        const int revision = settings->revision();

        // Fails the rename, so the new file never takes the place of the old one.
        services.writeFaults.set([](atomic_file::Step step) { return step == atomic_file::Step::rename; });
        QCOMPARE(saveError(*settings, config(u"https://b.example/chat/completions"_s), u"new"_s),
                 u"无法保存本机 AI 配置，请检查存储空间和文件权限"_s);
        // Only the old item may remain. This catches both a new key left behind and an old key
        // deleted before the file was in place.
        QCOMPARE(services.platform.keyStore->items.keys(), QList<QString>{*oldId});
        QCOMPARE(settings->configuration().endpoint, first.endpoint);
        QCOMPARE(settings->access().apiKey.value_or(QString()), u"old"_s);
        // Nothing changed, so the revision must not move either.
        QCOMPARE(settings->revision(), revision);
    }

    void unwritableKeyStoreChangesNothing()
    {
        TestServices services;
        services.platform.keyStore->failWrites = true;
        std::unique_ptr<LocalAiSettings> settings(services->newLocalAiSettings());
        QCOMPARE(saveError(*settings, config(u"https://a.example/chat/completions"_s), u"sk"_s),
                 u"系统安全存储无法保存 API 密钥，配置未更改。请检查钥匙串权限后重试。"_s);
        QVERIFY(!settings->configuration().configured());
        // No file may appear for a configuration whose key could not be stored.
        QVERIFY(!QFile::exists(services.dirs.dataDir() + u"/local_ai_settings.json"_s));
        QCOMPARE(services.platform.keyStore->removes, 1);   // the item that may have been written
    }

    void storedKeyFollowsOnlyItsOrigin_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<bool>("kept");
        QTest::newRow("path only") << u"https://a.example/v2/chat/completions"_s << true;
        // 443 is the default port for https, so this is the same origin as the saved address and
        // the key is kept.
        QTest::newRow("default port spelled") << u"https://a.example:443/v1/chat/completions"_s << true;
        QTest::newRow("host") << u"https://b.example/v1/chat/completions"_s << false;
        QTest::newRow("port") << u"https://a.example:8443/v1/chat/completions"_s << false;
        QTest::newRow("scheme") << u"http://a.example/v1/chat/completions"_s << false;
    }
    void storedKeyFollowsOnlyItsOrigin()
    {
        QFETCH(QString, endpoint);
        QFETCH(bool, kept);
        TestServices services;
        std::unique_ptr<LocalAiSettings> settings(services->newLocalAiSettings());
        QCOMPARE(saveError(*settings, config(u"https://a.example/v1/chat/completions"_s), u"sk"_s), QString());
        // Passing nullopt asks to keep the stored key, which is allowed only while scheme, host
        // and port stay the same.
        const QString error = saveError(*settings, config(endpoint), std::nullopt);
        if (kept) {
            QCOMPARE(error, QString());
            QCOMPARE(settings->access().apiKey.value_or(QString()), u"sk"_s);
        } else {
            // Plain http to another machine is refused by validation before the origin check.
            QVERIFY(error == u"服务地址已更换，请重新输入该服务的密钥，或选择不使用密钥"_s || error == kEndpoint);
            QCOMPARE(settings->configuration().endpoint, u"https://a.example/v1/chat/completions"_s);
        }
        // Entering the key again moves it along.
        if (!kept && error != kEndpoint)
            QCOMPARE(saveError(*settings, config(endpoint), u"sk"_s), QString());
    }

    void missingStoredKey()
    {
        TestServices services;
        std::unique_ptr<LocalAiSettings> settings(services->newLocalAiSettings());
        QCOMPARE(saveError(*settings, config(u"https://a.example/chat/completions"_s), u"sk"_s), QString());
        // The file still names the item, but the key store no longer has it.
        services.platform.keyStore->items.clear();
        std::unique_ptr<LocalAiSettings> other(services->newLocalAiSettings());
        waitLoaded(*other);
        QCOMPARE(other->error().value_or(QString()), u"已保存的 API 密钥不可用，请重新输入并保存"_s);
        // The file itself was read, so this is an error but not a failed load, and saving with a
        // new key stays possible.
        QVERIFY(!other->loadFailed());
        QCOMPARE(other->revision(), 1);
        QCOMPARE(saveError(*other, config(u"https://a.example/chat/completions"_s), std::nullopt),
                 u"原密钥无法读取，请重新输入密钥"_s);
        // Throwing keeps a request from going out silently without the key the user had saved.
        QVERIFY_THROWS_EXCEPTION(LocalAiException, other->access());
    }

    void slowKeyStoreIsBounded_data()
    {
        QTest::addColumn<int>("delayMs");        // every call
        QTest::addColumn<int>("writeDelayMs");   // writes alone
        // Both rows use a delay of 400 ms against the 50 ms limit given to the secret store below,
        // so the save has to give up first.
        QTest::newRow("every call slow") << 400 << 0;
        // An authorisation prompt holds the write; the rollback's delete is long done when it lands.
        QTest::newRow("write slower than the delete") << 0 << 400;
    }
    void slowKeyStoreIsBounded()
    {
        QFETCH(int, delayMs);
        QFETCH(int, writeDelayMs);
        TestServices services;
        FakeKeyStore& keys = *services.platform.keyStore;
        keys.delayMs = delayMs;
        keys.writeDelayMs = writeDelayMs;
        // Built by hand, because the test needs its own short time limit for the key store.
        LocalAiSettings settings(FileLocalAiConfigurationStore([&] { return services.dirs.dataDir(); }),
                                 SecureLocalAiSecretStore(services->platform(), std::chrono::milliseconds(50)));
        QCOMPARE(saveError(settings, config(u"https://a.example/chat/completions"_s), u"sk"_s),
                 u"系统钥匙串正在等待授权，请完成系统授权后重试。"_s);
        QVERIFY(!settings.configuration().configured());
        // The late write lands, and its key does not stay behind.
        QVERIFY(spinUntil([&] {
            return keys.writesLanded == 1 && keys.removesLanded == keys.removes && keys.items.isEmpty();
        }));
    }
};

QTEST_GUILESS_MAIN(TestLocalAiSettings)
#include "tst_local_ai_settings.moc"
