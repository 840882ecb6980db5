// How long a draw keeps the main window busy, for ordinary lists and for lists
// whose names repeat so much that the search gives up. Prints the figures.
#include "app_state.h"
#include "draw.h"
#include "main_view.h"
#include "user_message.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTreeWidget>
#include <QWindow>

namespace {

using namespace briefels;

struct Case {
    const char* what;
    std::vector<std::string> names;
};

std::vector<std::string> repeated(const std::string& name, int count) {
    return std::vector<std::string>(std::size_t(count), name);
}

std::vector<std::string> distinct(int count, int from = 0) {
    std::vector<std::string> names;
    for (int i = from; i < from + count; ++i) {
        names.push_back("Deelnemer " + std::to_string(i));
    }
    return names;
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The main window's list as the draw uses it: each row added is painted at once.
class ListOnScreen final : public MainView {
public:
    ListOnScreen() {
        list_.setColumnCount(2);
        list_.setUniformRowHeights(true);
        list_.resize(724, 358);
        list_.show();
        while (!list_.windowHandle() || !list_.windowHandle()->isExposed()) {
            QApplication::processEvents();
        }
    }
    void resetList() override { list_.clear(); }
    void addParticipantRow(const DEELNEMER& d) override {
        new QTreeWidgetItem(&list_,
                            {QString::fromStdString(d.naam), QString::fromStdString(d.email)});
        list_.viewport()->repaint();
        ++rowsPainted;
    }
    void setStatusText(const std::string&) override {}
    void setProgressText(const std::string&) override {}
    void setTrekEnabled(bool) override {}
    void setStuurEnabled(bool) override {}
    void showParticipantsReminder() override {}

    long rowsPainted = 0;

private:
    QTreeWidget list_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::string lastMessage;
    setMessageSink([&](MessageKind, const std::string& text) { lastMessage = text; });

    const Case cases[] = {
        {"3 distinct names", distinct(3)},
        {"40 distinct names", distinct(40)},
        {"99 distinct names", distinct(99)},
        {"20 x Jan, 20 x Piet", joined(repeated("Jan", 20), repeated("Piet", 20))},
        {"50 distinct, then 49 x Jan", joined(distinct(50), repeated("Jan", 49))},
    };
    const auto folder = std::filesystem::temp_directory_path();
    std::printf("%-28s %9s %13s  %s\n", "list", "seconds", "rows painted", "outcome");
    for (const Case& c : cases) {
        AppState state(AppFiles((folder / "briefels").string()));
        ListOnScreen window;
        for (const std::string& naam : c.names) {
            state.deelnemerLijst.emplace_back(naam, "x@example.org");
        }
        state.deelnemersAantal = int(state.deelnemerLijst.size());
        lastMessage.clear();

        const auto start = std::chrono::steady_clock::now();
        trekBriefels(state, window);
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        std::printf("%-28s %9.3f %13ld  %s\n", c.what, elapsed.count(), window.rowsPainted,
                    lastMessage.empty() ? "drawn" : "refused");
    }
    return 0;
}
