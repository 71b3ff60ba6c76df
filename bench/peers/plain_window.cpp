// The start-up floor: a plain Qt Widgets program showing what the sign-in page first shows, a
// 1200x800 window with its Chinese heading and one line of its body text, in the font families
// named on the command line. It links nothing of the program.
// usage: plain_window FAMILY...

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList families;
    for (int i = 1; i < argc; ++i)
        families << QString::fromUtf8(argv[i]);
    QMainWindow window;
    window.resize(1200, 800);
    auto* page = new QWidget(&window);
    auto* column = new QVBoxLayout(page);
    auto label = [&](const QString& text, int px, QFont::Weight weight) {
        auto* l = new QLabel(text, page);
        QFont f;
        f.setFamilies(families);
        f.setPixelSize(px);
        f.setWeight(weight);
        l->setFont(f);
        column->addWidget(l);
    };
    label(QStringLiteral("继续你的学习"), 28, QFont::ExtraBold);
    label(QStringLiteral("使用用户名、邮箱或手机号登录。旧版账号和密码仍可使用。"), 14, QFont::Normal);
    column->addStretch(1);
    window.setCentralWidget(page);
    window.show();
    return QApplication::exec();
}
