// How long a draw keeps the main window busy, for ordinary lists, for lists
// whose names repeat so much that the search gives up, and for lists with
// exclusions. Prints the choosing time (a view that paints nothing) and the
// time with the list on screen.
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
    UitsluitingLijst uitsluitingen;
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

// Couples of neighbours: 0 with 1, 2 with 3, ...
UitsluitingLijst couples(const std::vector<std::string>& names) {
    UitsluitingLijst pairs;
    for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
        pairs.push_back({names[i], names[i + 1]});
    }
    return pairs;
}

// The first participant excluded with everyone but the last one.
UitsluitingLijst allButOne(const std::vector<std::string>& names) {
    UitsluitingLijst pairs;
    for (std::size_t i = 1; i + 1 < names.size(); ++i) {
        pairs.push_back({names[0], names[i]});
    }
    return pairs;
}

// The first participant excluded with everyone: no draw exists.
UitsluitingLijst allOfThem(const std::vector<std::string>& names) {
    UitsluitingLijst pairs = allButOne(names);
    pairs.push_back({names[0], names.back()});
    return pairs;
}

// Draws without painting anything: the time the draw needs to choose.
class NoScreen final : public MainView {
public:
    void resetList() override {}
    void addParticipantRow(const DEELNEMER&) override {}
    void setStatusText(const std::string&) override {}
    void setProgressText(const std::string&) override {}
    void setTrekEnabled(bool) override {}
    void setStuurEnabled(bool) override {}
    void showParticipantsReminder() override {}
};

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
    void showParticipants(const DeelnemerLijst& lijst) override {
        resetList();
        for (const DEELNEMER& d : lijst) {
            new QTreeWidgetItem(&list_,
                                {QString::fromStdString(d.naam), QString::fromStdString(d.email)});
        }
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
        {"3 distinct names", distinct(3), {}},
        {"40 distinct names", distinct(40), {}},
        {"99 distinct names", distinct(99), {}},
        {"999 distinct names", distinct(999), {}},
        {"20 x Jan, 20 x Piet", joined(repeated("Jan", 20), repeated("Piet", 20)), {}},
        {"50 distinct, then 49 x Jan", joined(distinct(50), repeated("Jan", 49)), {}},
        {"500 distinct, then 499 x Jan", joined(distinct(500), repeated("Jan", 499)), {}},
        {"999 in 499 couples", distinct(999), couples(distinct(999))},
        {"999, one may draw only one", distinct(999), allButOne(distinct(999))},
        {"999, one may draw nobody", distinct(999), allOfThem(distinct(999))},
        {"999, 499 x Jan, couples", joined(distinct(500), repeated("Jan", 499)),
         couples(distinct(500))},
    };
    const auto folder = std::filesystem::temp_directory_path();
    std::printf("%-30s %9s %9s %13s  %s\n", "list", "choosing", "on screen", "rows painted",
                "outcome");
    for (const Case& c : cases) {
        AppState state(AppFiles((folder / "briefels").string()));
        for (const std::string& naam : c.names) {
            state.deelnemerLijst.emplace_back(naam, "x@example.org");
        }
        state.deelnemersAantal = int(state.deelnemerLijst.size());
        state.uitsluitingen = c.uitsluitingen;
        const std::uint32_t seed = state.drawSeed();
        state.drawSeed = [seed] { return seed; };

        NoScreen noScreen;
        auto start = std::chrono::steady_clock::now();
        trekBriefels(state, noScreen);
        const std::chrono::duration<double> choosing = std::chrono::steady_clock::now() - start;

        ListOnScreen window;
        lastMessage.clear();
        start = std::chrono::steady_clock::now();
        trekBriefels(state, window);
        const std::chrono::duration<double> onScreen = std::chrono::steady_clock::now() - start;
        std::printf("%-30s %9.3f %9.3f %13ld  %s\n", c.what, choosing.count(), onScreen.count(),
                    window.rowsPainted, lastMessage.empty() ? "drawn" : "refused");
    }
    return 0;
}
