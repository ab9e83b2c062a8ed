#include <QApplication>
#include <QTimer>

// The program starts a Qt application and leaves its event loop at once; the main window comes later.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brindlow"));
    QTimer::singleShot(0, &application, &QApplication::quit);
    return application.exec();
}
