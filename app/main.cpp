#include "app/Form1.h"
#include "app/KvfApplication.h"
#include "app/PromptDialog.h"
#include "platform/DesktopServices.h"
#include "platform/xdg/ProgramFolder.h"

int main(int argc, char** argv)
{
    kvf::app::KvfApplication application(argc, argv);
    kvf::app::DialogPrompter prompter;
    kvf::app::Form1 form(kvf::platform::MakeDesktopServices(), &prompter, application.arguments(),
                         kvf::platform::ProgramFolder());
    if (form.FormCreate() == kvf::app::Form1::StartOutcome::Quit) {
        return 0;
    }
    form.show();
    return application.exec();
}
