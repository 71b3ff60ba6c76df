// The assistant settings page when things fail: a save that fails keeps the form as typed and
// shows why; a settings file that cannot be read refuses saving until it is read again, and
// reading it again brings the form back.

#include "core/assistant/local_ai_settings.h"
#include "gui/assistant/local_ai_settings_page.h"
#include "gui/named_child.h"
#include "gui/page_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace test_support;

namespace {

const QString kEndpoint = u"https://a.example/v1/chat/completions"_s;

QString settingsFile(PageFixture& f)
{
    return f.services.dirs.dataDir() + u"/"_s + FileLocalAiConfigurationStore::fileName;
}

void configure(PageFixture& f)
{
    std::unique_ptr<LocalAiSettings> settings(f.services->newLocalAiSettings());
    LocalAiConfiguration c;
    c.endpoint = kEndpoint;
    c.model = u"m1"_s;
    runTask(settings->save(c, u"sk-1"_s));
}

LocalAiSettingsPage* openPage(PageFixture& f)
{
    auto* page = new LocalAiSettingsPage(*f.services, nullptr);
    f.navigator()->push(page);
    if (!spinUntil([page] { return page->loaded(); }))
        qFatal("the settings page did not load");
    return page;
}

} // namespace

class TestLocalAiSettingsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aFailedSaveKeepsTheFormAsTyped()
    {
        PageFixture f;
        configure(f);
        auto* page = openPage(f);
        f.services.platform.keyStore->failWrites = true;
        auto* model = namedChild<QLineEdit>(*page, u"local-ai-model"_s);
        auto* key = namedChild<QLineEdit>(*page, u"local-ai-key"_s);
        auto* words = namedChild<QPlainTextEdit>(*page, u"local-ai-word-prompt"_s);
        model->setText(u"m2"_s);
        key->setText(u"sk-2"_s);
        words->setPlainText(u"Explain {word} briefly."_s);

        QTest::mouseClick(namedChild<QPushButton>(*page, u"local-ai-save"_s), Qt::LeftButton);
        auto* error = namedChild<QLabel>(*page, u"local-ai-settings-error"_s);
        QTRY_VERIFY(!page->saving() && !error->isHidden());
        QCOMPARE(error->text(), u"系统安全存储无法保存 API 密钥，配置未更改。请检查钥匙串权限后重试。"_s);
        QVERIFY(namedChild<QLabel>(*page, u"local-ai-settings-saved"_s)->isHidden());
        // Nothing the learner typed is lost, the key included; nothing was stored.
        QCOMPARE(model->text(), u"m2"_s);
        QCOMPARE(key->text(), u"sk-2"_s);
        QCOMPARE(words->toPlainText(), u"Explain {word} briefly."_s);
        QCOMPARE(page->settings()->configuration().model, u"m1"_s);
        QCOMPARE(f.services.platform.keyStore->items.values(), QList<QString>{u"sk-1"_s});

        // Once the key store takes it, the same press saves and clears the error.
        f.services.platform.keyStore->failWrites = false;
        QTest::mouseClick(namedChild<QPushButton>(*page, u"local-ai-save"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->saving() && !namedChild<QLabel>(*page, u"local-ai-settings-saved"_s)->isHidden());
        QVERIFY(error->isHidden());
        QCOMPARE(page->settings()->configuration().model, u"m2"_s);
        QVERIFY(key->text().isEmpty());
    }

    void anUnreadableFileIsReadAgainBeforeSaving()
    {
        PageFixture f;
        configure(f);
        QFile file(settingsFile(f));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        file.close();
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"endpoint\":");
        file.close();

        auto* page = openPage(f);
        auto* error = namedChild<QLabel>(*page, u"local-ai-settings-error"_s);
        auto* reload = namedChild<QPushButton>(*page, u"local-ai-reload"_s);
        QVERIFY(!error->isHidden());
        QVERIFY(!error->text().isEmpty());
        QVERIFY(!reload->isHidden());
        QCOMPARE(reload->text(), u"重新读取配置"_s);

        // Saving over a file that was never read is refused; the form stays.
        namedChild<QLineEdit>(*page, u"local-ai-endpoint"_s)->setText(kEndpoint);
        namedChild<QLineEdit>(*page, u"local-ai-model"_s)->setText(u"m9"_s);
        QTest::mouseClick(namedChild<QPushButton>(*page, u"local-ai-save"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->saving());
        QTRY_COMPARE(error->text(), u"请先重新读取本机 AI 配置，再进行修改"_s);
        QCOMPARE(namedChild<QLineEdit>(*page, u"local-ai-model"_s)->text(), u"m9"_s);

        // The file mended, reading it again fills the form and lifts the refusal.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(good);
        file.close();
        QTest::mouseClick(reload, Qt::LeftButton);
        QTRY_VERIFY(error->isHidden());
        QVERIFY(reload->isHidden());
        QCOMPARE(namedChild<QLineEdit>(*page, u"local-ai-model"_s)->text(), u"m1"_s);
        QCOMPARE(namedChild<QLabel>(*page, u"local-ai-key-helper"_s)->text(), u"密钥已安全保存；留空保留，输入新密钥替换。"_s);
        QTest::mouseClick(namedChild<QPushButton>(*page, u"local-ai-save"_s), Qt::LeftButton);
        QTRY_VERIFY(!page->saving() && !namedChild<QLabel>(*page, u"local-ai-settings-saved"_s)->isHidden());
    }
};

QTEST_MAIN(TestLocalAiSettingsPage)
#include "tst_local_ai_settings_page.moc"
