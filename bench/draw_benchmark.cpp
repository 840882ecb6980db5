// How long a draw keeps the main window busy, beside the floor of adding the
// same number of list rows to a bare list view and painting it once; how soon
// a list that cannot be drawn is refused; and how long the draw takes to
// choose when nothing is painted. Prints the figures.
#include "app_state.h"
#include "draw/draw.h"
#include "figures.h"
#include "main_window.h"
#include "program.h"
#include "settings_file.h"
#include "silent_view.h"
#include "user_message.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QTreeWidget>

namespace {

using namespace briefels;
using namespace briefels::bench;

std::vector<std::string> distinct(int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        names.push_back("Deelnemer " + std::to_string(i));
    }
    return names;
}

std::vector<std::string> withJans(int jans, int others) {
    std::vector<std::string> names(std::size_t(jans), "Jan");
    const auto rest = distinct(others);
    names.insert(names.end(), rest.begin(), rest.end());
    return names;
}

// Couples of neighbours: 0 with 1, 2 with 3, ...
UitsluitingLijst couples(const std::vector<std::string>& names) {
    UitsluitingLijst pairs;
    for (std::size_t i = 0; i + 1 < names.size(); i += 2) {
        pairs.push_back({names[i], names[i + 1]});
    }
    return pairs;
}

// The first name excluded with every other one but the last: it may draw only that one.
UitsluitingLijst onlyTheLast(const std::vector<std::string>& names) {
    UitsluitingLijst pairs;
    for (std::size_t i = 1; i + 1 < names.size(); ++i) {
        pairs.push_back({names[0], names[i]});
    }
    return pairs;
}

// The first name excluded with every other one: no draw exists.
UitsluitingLijst withEveryone(const std::vector<std::string>& names) {
    UitsluitingLijst pairs = onlyTheLast(names);
    pairs.push_back({names[0], names.back()});
    return pairs;
}

// Half the list may draw only the first two names: no draw exists, and no one
// participant is to blame. Half a million pairs.
UitsluitingLijst crowdedOut(const std::vector<std::string>& names) {
    UitsluitingLijst pairs;
    for (std::size_t i = 2; i < names.size() / 2; ++i) {
        for (std::size_t j = 2; j < names.size(); ++j) {
            if (j != i && (j >= names.size() / 2 || j < i)) {
                pairs.push_back({names[i], names[j]});
            }
        }
    }
    return pairs;
}

// The main window as the draw sees it, counting the rows it paints.
class CountingView final : public MainView {
public:
    explicit CountingView(MainView& window) : window_(window) {}
    void resetList() override { window_.resetList(); }
    void addParticipantRow(const DEELNEMER& d) override {
        window_.addParticipantRow(d);
        ++rows;
    }
    void showParticipants(const DeelnemerLijst& lijst) override {
        window_.showParticipants(lijst);
        ++rows; // painted once
    }
    void setStatusText(const std::string& t) override { window_.setStatusText(t); }
    void setProgressText(const std::string& t) override { window_.setProgressText(t); }
    void setTrekEnabled(bool on) override { window_.setTrekEnabled(on); }
    void setStuurEnabled(bool on) override { window_.setStuurEnabled(on); }
    void showParticipantsReminder() override {}

    long rows = 0;

private:
    MainView& window_;
};

// The floor: a bare list view of the main list's size that gets the rows and
// is painted once, the least any list that shows them costs.
class BareList {
public:
    BareList() {
        list_.setColumnCount(2);
        list_.setUniformRowHeights(true);
        list_.resize(724, 358);
        list_.show();
        (void)QTest::qWaitForWindowExposed(&list_);
    }
    void paintRows(long count, const std::vector<std::string>& names) {
        list_.clear();
        for (long i = 0; i < count; ++i) {
            const std::size_t n = std::size_t(i) % names.size();
            if (n == 0) {
                list_.clear();
            }
            new QTreeWidgetItem(
                &list_, {QString::fromStdString(names[n]), QStringLiteral("x@example.org")});
        }
        list_.viewport()->repaint();
    }

private:
    QTreeWidget list_;
};

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    std::string lastMessage;
    setMessageSink(
        [&](MessageKind, const std::string& text, const std::string&) { lastMessage = text; });

    struct Case {
        std::string what;
        std::vector<std::string> names;
        UitsluitingLijst uitsluitingen;
    };
    const Case cases[] = {
        {"3 distinct names", distinct(3), {}},
        {"99 distinct names", distinct(99), {}},
        {"999 distinct names", distinct(999), {}},
        {"999 names, 499 of them Jan", withJans(499, 500), {}},
        {"999 names, 500 of them Jan (hopeless)", withJans(500, 499), {}},
        {"999 names in 499 couples", distinct(999), couples(distinct(999))},
        {"999 names, one may draw only one", distinct(999), onlyTheLast(distinct(999))},
        {"999 names, 499 Jan, 250 couples", withJans(499, 500), couples(distinct(500))},
        {"999 names, one may draw nobody", distinct(999), withEveryone(distinct(999))},
        {"999 names, half crowded out", distinct(999), crowdedOut(distinct(999))},
        // The largest list the editor and the import let one make.
        {"10,000 distinct names", distinct(10000), {}},
        {"10,000 names, 4,999 of them Jan", withJans(4999, 5001), {}},
        {"10,000 names in 5,000 couples", distinct(10000), couples(distinct(10000))},
        {"10,000 names, one may draw only one", distinct(10000), onlyTheLast(distinct(10000))},
    };
    const auto folder = std::filesystem::temp_directory_path();
    const std::string executable = (folder / "briefels-draw-bench").string();
    writeSettingsFile(executable + ".ini", 3);
    AppState state{AppFiles(executable)};
    Program program(state);
    TForm1& window = program.mainWindow();
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    QCoreApplication::sendPostedEvents(); // the start-up sequence
    BareList bare;

    const auto useCase = [&state](const Case& c) {
        state.deelnemerLijst.clear();
        for (const std::string& naam : c.names) {
            state.deelnemerLijst.emplace_back(naam, "x@example.org");
        }
        state.deelnemersAantal = int(state.deelnemerLijst.size());
        state.uitsluitingen = c.uitsluitingen;
    };

    printHeader("Draw with the main window on screen (offscreen platform)");
    for (const Case& c : cases) {
        useCase(c);
        Samples draw;
        Samples floor;
        long rows = 0;
        int refused = 0;
        for (int run = 0; run < runs; ++run) {
            state.drawSeed = [run] { return std::uint32_t(run + 1); };
            CountingView view(window);
            lastMessage.clear();
            draw.values.push_back(seconds([&] { trekBriefels(state, view); }));
            refused += lastMessage.empty() ? 0 : 1;
            rows += view.rows;
            floor.values.push_back(seconds([&] { bare.paintRows(view.rows, c.names); }));
        }
        const std::string outcome = refused == runs ? "refused" : refused ? "mixed" : "drawn";
        printRow(c.what + ": " + outcome + ", " + std::to_string(rows / runs) + " rows", draw,
                 floor);
    }

    printHeader("The draw's choosing time: the same draws with a view that paints nothing");
    for (const Case& c : cases) {
        useCase(c);
        Samples choosing;
        for (int run = 0; run < runs; ++run) {
            state.drawSeed = [run] { return std::uint32_t(run + 1); };
            SilentView view;
            choosing.values.push_back(seconds([&] { trekBriefels(state, view); }));
        }
        printAlone(c.what, choosing, "target: under 2 s");
    }
    return 0;
}
