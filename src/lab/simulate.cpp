#include "lab/simulate.h"

#include <array>
#include <cmath>
#include <random>

#include "lab/scenario_content.h"
#include "lab/study.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"

namespace orvex::lab {

namespace fs = std::filesystem;

const char* const simulateHelp =
    "Usage: orvex-lab simulate --setting NAME --participants N --episodes K\n"
    "                          [--strategy random|bayes] [--seed S] [--db FILE]\n"
    "\n"
    "Scripted participants play whole experiments headless on the program's own screens:\n"
    "login, registration, notes, tests, treatments and the endings these reach. random acts\n"
    "at random within the rules; bayes orders every test, takes the disease most probable\n"
    "given the results and prescribes its best treatment. The same seed gives the same rows.\n"
    "The rows go into a new database file in data/ holding a copy of the study's scenario,\n"
    "never into the study's own file unless --db names it (orvex must then be closed).\n"
    "\n"
    "  --setting NAME       the scenario to play\n"
    "  --participants N     scripted participants, each logging in once\n"
    "  --episodes K         episodes per participant\n"
    "  --strategy S         random (default) or bayes\n"
    "  --seed S             seed of every draw (default 1)\n"
    "  --db FILE            the database to write into; created from the scenario if new\n";

namespace {

// The world outside the screens for a scripted run: the participant's answers, a tick counter
// that only the run moves, and a calendar that follows it, so a seeded run is the same run.
class LabHost : public ui::Host {
public:
    std::function<void(ui::Form&)> onModal;
    std::uint32_t ticks = 0;

    ui::Answer messageBox(const std::string& prompt, ui::Buttons buttons, ui::Icon,
                          const std::string&) override {
        last_ = prompt;
        if (buttons != ui::Buttons::YesNo) return ui::Answer::Ok;
        // The moderator's questions the script means to answer Yes; a retry is answered No.
        const bool yes = prompt == "End current patient and bring up options menu?" ||
                         prompt.rfind("Please alert moderator", 0) == 0;
        return yes ? ui::Answer::Yes : ui::Answer::No;
    }
    void showModal(ui::Form& form) override {
        form.show();
        onModal(form);
        if (form.visible()) throw LabError("The script left the screen " + form.name() + " open.");
    }
    void showModeless(ui::Form& form) override { form.show(); }
    void processEvents() override {}
    void sleep(std::chrono::microseconds) override {}
    void waitResponsive(std::chrono::milliseconds) override {}
    [[noreturn]] void endProgram() override {
        throw LabError("The program ended after the message: " + last_);
    }
    std::uint32_t tickCount() override { return ticks; }
    DateTime now() override {
        const long long seconds = 9 * 3600 + ticks / 1000;
        return {2026,
                1,
                1 + static_cast<int>(seconds / 86400 % 28),
                static_cast<int>(seconds / 3600 % 24),
                static_cast<int>(seconds / 60 % 60),
                static_cast<int>(seconds % 60)};
    }

private:
    std::string last_;
};

// What a participant does after each tick of the clock. Diagnosing belongs here too once the
// diagnosis screen is on the main window.
class Strategy {
public:
    explicit Strategy(std::uint64_t seed) : rng_(seed) {}
    virtual ~Strategy() = default;
    virtual void act(App& app, int trialsWanted) = 0;
    virtual void newEpisode() {}

protected:
    double draw() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
    int pick(int n) { return static_cast<int>(draw() * n); }
    std::mt19937_64 rng_;
};

int testRows(App& app) {
    return std::min<int>(app.disease.symptomRowCount, app.main().optTest.size());
}

bool issue(App& app, int row) {
    frmOrvex& main = app.main();
    if (!main.cmdIssue.enabled() || !main.optTest[row].enabled()) return false;
    main.optTest[row].click();
    main.cmdIssue.click();
    return true;
}

void prescribe(App& app, int treatment) {
    frmOrvex& main = app.main();
    if (!main.cmdPrescribe.enabled() || !main.lstTreatments.enabled()) return;
    main.lstTreatments.click(treatment + 1);
    main.cmdPrescribe.click();
}

class RandomStrategy : public Strategy {
public:
    using Strategy::Strategy;
    void act(App& app, int trialsWanted) override {
        if (draw() > 0.08) return;
        frmOrvex& main = app.main();
        const int treatments = static_cast<int>(app.treatments.treatments.size());
        switch (pick(10)) {
        case 0:
        case 1:
            main.txtReasoning.setText("note " + std::to_string(++notes_));
            main.cmdNoteSymptom.click();
            break;
        case 2:
            if (main.lstSymptoms.count() > 0) {
                main.lstSymptoms.setSelected(pick(main.lstSymptoms.count()), true);
                main.cmdRemove.click();
            }
            break;
        case 3:
        case 4:
        case 5: {
            const int rows = testRows(app);
            if (rows > 0) issue(app, pick(rows));
            break;
        }
        case 6:
        case 7:
            if (treatments > 0 && draw() < 0.5) prescribe(app, pick(treatments));
            break;
        case 8:
            // The moderator's key ends the episode and shows the options once.
            if (app.trialNumber < trialsWanted && draw() < 0.15) {
                int key = 'o';
                main.cmdRemove.keyPress(key);
            }
            break;
        default: break;
        }
    }

private:
    int notes_ = 0;
};

class BayesStrategy : public Strategy {
public:
    using Strategy::Strategy;
    void newEpisode() override { treated_ = false; }
    void act(App& app, int) override {
        const int rows = testRows(app);
        for (int s = 0; s < rows; ++s) {
            if (!app.tests.tests.at(s).issued) {
                issue(app, s);
                return;
            }
            if (!app.tests.tests.at(s).done) return;
        }
        if (treated_) return;
        treated_ = true;
        // The posterior of each disease given every result, from the base rates and the
        // symptom chances.
        const auto& base = app.disease.currentBaseRates();
        int best = 0;
        double bestP = -1;
        for (int d = 0; d < base.count && d < app.disease.diseaseCount; ++d) {
            double p = base.rates.at(d) / 100.0;
            for (int s = 0; s < rows; ++s) {
                const double q = app.disease.symptomRows.at(s).probabilities.at(d) / 100.0;
                p *= app.tests.tests.at(s).result == "Present" ? q : 1 - q;
            }
            if (p > bestP) {
                bestP = p;
                best = d;
            }
        }
        const auto& treatments = app.treatments.treatments;
        const bool risk = app.options().chkRisk.checked();
        int chosen = -1;
        double value = -1e9;
        for (int i = 0; i < static_cast<int>(treatments.size()); ++i) {
            const auto& t = treatments[i];
            const double help = best < static_cast<int>(t.help.size()) ? t.help[best] : 0;
            const double hurt = best < static_cast<int>(t.hurt.size()) ? t.hurt[best] : 0;
            const double v = help - (risk ? hurt : 0);
            if (v > value) {
                value = v;
                chosen = i;
            }
        }
        if (chosen >= 0) prescribe(app, chosen);
    }

private:
    bool treated_ = false;
};

// Fires the enabled timers of the main window in the order their intervals make them due.
class TimerRun {
public:
    explicit TimerRun(LabHost& host) : host_(host) {}
    // One timer tick; returns whether it was the clock's.
    bool step(frmOrvex& main) {
        std::array<ui::Timer*, 5> timers{&main.tmrClock, &main.tmrHealth, &main.tmrHealthMonitor,
                                         &main.tmrTestMessage, &main.tmrForceDiagnosisAfterTest};
        int next = -1;
        for (int i = 0; i < 5; ++i) {
            ui::Timer& t = *timers[i];
            if (!t.enabled() || t.interval() <= 0) {
                due_[i] = 0;
                continue;
            }
            if (due_[i] == 0) due_[i] = std::uint64_t(host_.ticks) + t.interval();
            if (next < 0 || due_[i] < due_[next]) next = i;
        }
        if (next < 0) throw LabError("The episode has no running timer.");
        host_.ticks = static_cast<std::uint32_t>(due_[next]);
        due_[next] += timers[next]->interval();
        timers[next]->fire();
        return next == 0;
    }

private:
    LabHost& host_;
    std::array<std::uint64_t, 5> due_{};
};

}  // namespace

SimulationResult simulate(db::Backend& backend, const db::AppFolder& folder,
                          const SimulationPlan& plan, std::ostream* progress) {
    SimulationResult result;
    LabHost host;
    Random random(plan.seed);
    db::Database database(backend, host, random);
    long long scoreChange = 0;
    for (int p = 0; p < plan.participants; ++p) {
        random.seed(plan.seed * 1000003 + p);
        std::unique_ptr<Strategy> strategy;
        if (plan.strategy == "bayes")
            strategy = std::make_unique<BayesStrategy>(plan.seed * 7919 + p);
        else
            strategy = std::make_unique<RandomStrategy>(plan.seed * 7919 + p);
        const std::string name =
            "sim-" + plan.strategy + "-" + std::to_string(plan.seed) + "-" + std::to_string(p + 1);
        App app(host, database, random, folder);
        host.onModal = [&](ui::Form& form) {
            if (form.name() == "frmLogin") {
                app.login().txtName.setText(name);
                app.login().cboType.setText(plan.setting);
                app.login().cmdOk.click();
            } else if (form.name() == "frmNewSubject") {
                app.newSubject().txtAge.setText(std::to_string(20 + p % 50));
                app.newSubject().boxMajor.setText("Psychology");
                app.newSubject().btnBegin.click();
            } else if (form.name() == "frmOptions") {
                app.options().cmdStart.click();
            } else {
                form.hide();
            }
        };
        app.startup.load();
        const int firstTrial = app.trialNumber - 1;
        const int wanted = firstTrial + plan.episodes;
        TimerRun timers(host);
        int trial = app.trialNumber;
        long long scoreBefore = app.currentScore;
        strategy->newEpisode();
        for (;;) {
            if (!app.episode.running || app.trialNumber != trial) {
                ++result.episodes;
                scoreChange += app.currentScore - scoreBefore;
                if (progress && result.episodes % 10 == 0)
                    *progress << "\rsimulate: " << result.episodes << " episodes" << std::flush;
                if (app.trialNumber >= wanted && !app.episode.running) break;
                if (!app.episode.running) app.main().cmdNextPatient.click();
                trial = app.trialNumber;
                scoreBefore = app.currentScore;
                strategy->newEpisode();
            }
            if (timers.step(app.main()) && app.episode.running) strategy->act(app, wanted);
        }
    }
    if (progress) *progress << "\n";
    // The endings as recorded, so that what the summary says is what the file holds.
    withConnection(backend, true, [&](db::Connection& connection) {
        result.endings.clear();
        auto statement = connection.query(
            "SELECT [Result], count(*) FROM [dataTrial] WHERE [Subject] LIKE ? GROUP BY [Result]",
            {db::Value("sim-" + plan.strategy + "-" + std::to_string(plan.seed) + "-%")});
        std::vector<db::Value> row;
        while (statement->step(row))
            result.endings[row[0].isNull() ? "unfinished" : row[0].text()] =
                static_cast<int>(row[1].integer());
    });
    result.meanScoreChange = result.episodes ? double(scoreChange) / result.episodes : 0;
    return result;
}

int simulateCommand(Console& c, const db::AppFolder& folder, const Arguments& args) {
    if (!args.positional.empty()) throw UsageError("unexpected " + args.positional[0]);
    auto count = [&](const std::string& option, long long min) {
        const std::string text = args.value(option);
        if (text.empty()) throw UsageError("--" + option + " is needed");
        std::size_t used = 0;
        long long value = 0;
        try {
            value = std::stoll(text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != text.size() || value < min)
            throw UsageError("--" + option + " takes a whole number from " + std::to_string(min));
        return value;
    };
    SimulationPlan plan;
    plan.setting = args.value("setting");
    if (plan.setting.empty()) throw UsageError("--setting is needed");
    plan.participants = static_cast<int>(count("participants", 1));
    plan.episodes = static_cast<int>(count("episodes", 1));
    plan.strategy = args.value("strategy", "random");
    if (plan.strategy != "random" && plan.strategy != "bayes")
        throw UsageError("--strategy is random or bayes");
    plan.seed = args.has("seed") ? static_cast<std::uint64_t>(count("seed", 0)) : 1;

    Study study(folder);
    fs::path file = args.has("db") ? fs::absolute(args.value("db")) : fs::path();
    if (file.empty()) {
        std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        file =
            folder.root / "data" /
            ("Simulated-" + plan.strategy + "-" + std::to_string(plan.seed) + "-" + text + ".db");
    }
    if (!fs::exists(file)) {
        ScenarioContent content;
        withConnection(study.backend(), true, [&](db::Connection& connection) {
            connection.execute("BEGIN");
            content = readScenario(connection);
            connection.execute("COMMIT");
        });
        if (!db::SqlCipherBackend::create(file, study.password(), db::schemaScript()))
            throw LabError(file.string() + " was made by another program meanwhile.");
        db::SqlCipherBackend fresh(file, study.password());
        withConnection(fresh, false,
                       [&](db::Connection& connection) { replaceScenario(connection, content); });
    }
    Study target(folder, file);
    std::unique_ptr<db::AppFolderLock> oneCopy;
    if (target.isStudyFile()) oneCopy = std::make_unique<db::AppFolderLock>(folder);
    const SimulationResult result =
        simulate(target.backend(), folder, plan, c.terminal ? &c.err : nullptr);
    std::string endings;
    for (const auto& [ending, n] : result.endings)
        endings += (endings.empty() ? "" : ", ") + ending + " " + std::to_string(n);
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.1f", result.meanScoreChange);
    c.out << plan.strategy << ": " << result.episodes << " episodes; endings: " << endings
          << "; mean score change " << mean << "\n"
          << "Rows written to " << file.string() << "\n";
    return exitSuccess;
}

}  // namespace orvex::lab
