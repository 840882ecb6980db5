#include "app_state.h"
#include "application.h"
#include "error_report.h"
#include "message_boxes.h"
#include "program.h"
#include "program_icon.h"
#include "user_message.h"

#include <curl/curl.h>

namespace {

// libcurl's global set-up: once, before any other thread exists, undone at the end.
class CurlLibrary final {
public:
    CurlLibrary() : ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlLibrary() {
        if (ready_) {
            curl_global_cleanup();
        }
    }
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    bool ready() const { return ready_; }

private:
    bool ready_;
};

} // namespace

int main(int argc, char** argv) {
    using namespace briefels;

    const CurlLibrary curl;
    BriefelsApplication app(argc, argv);
    app.setWindowIcon(programIcon());
    bindMessageBoxes();
    if (!curl.ready()) {
        ShowError("De e-mailfuncties konden niet worden gestart.");
        return 1;
    }

    runGuarded([&app] {
        AppState state(AppFiles(QCoreApplication::applicationFilePath().toStdString()));
        Program program(state);
        program.mainWindow().show();
        app.exec();
    });
    return 0;
}
