// Runs the program's start-up on a program folder up to the login: opens the data
// module as kelvo does and prints every message a clerk would see. Exit 0 when the
// program would go on to the login, 1 when it ends. Used by scripts/readonly-test.sh.

#include "core/DM.h"
#include "core/Messages.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

class PrintedMessages : public Messages::Handler {
public:
    int show(const Messages::Box &box) override
    {
        std::printf("%s: %s\n", qPrintable(box.caption), qPrintable(box.text));
        return QMessageBox::Ok;
    }
    int exec(QDialog *) override { return 0; }
    void terminate(int) override {}
    void openDocument(const QString &) override {}
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kelvo_startup_check PROGRAM_FOLDER\n");
        return 2;
    }
    PrintedMessages messages;
    Messages::SetHandler(&messages);
    const std::unique_ptr<Tfrm_DM> dm = OpenDataModule(QString::fromLocal8Bit(argv[1]));
    Messages::SetHandler(nullptr);
    if (!dm)
        return 1;
    std::printf("opened\n");
    return 0;
}
