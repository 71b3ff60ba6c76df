// Icons are drawn from the icon font's TrueType file where the font is also installed as
// compressed web fonts (as Debian installs it).

#include "gui/ui/theme.h"
#include "host/host_setup.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QtTest>

class TestIconFontFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void iconsAreDrawnFromTheTrueTypeFile()
    {
        const QString file = drawIconsFromTrueTypeFile();
        if (file.isEmpty())
            QSKIP("the icon font has no TrueType file here");
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(KorrinTheme::iconFont(40));
        painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("expand_more"));
        painter.end();
        // The glyph was drawn, from a face the font engine keeps mapped.
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qAlpha(image.pixel(x, y)) > 0;
        QVERIFY(inked);
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(maps.readAll().contains(QFile::encodeName(file)), qPrintable(file));
    }
};

QTEST_MAIN(TestIconFontFile)
#include "tst_icon_font_file.moc"
