#include "lab/simulate.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <random>
#include <thread>

#include "core/station.h"
#include "diagnosis/frmDiagnosis.h"
#include "lab/names.h"
#include "lab/scenario_content.h"
#include "lab/study.h"
#include "run/outcomes.h"
#include "screens/frmOptions.h"
#include "screens/frmOrvex.h"
#include "shell/app.h"
#include "shell/frmLogin.h"
#include "shell/frmNewSubject.h"
#include "ui/scripted_calendar.h"

namespace orvex::lab {

namespace fs = std::filesystem;

const char* const simulateHelp =
    "Usage: orvex-lab simulate --setting NAME --participants N --episodes K\n"
    "                          [--strategy random|bayes] [--seed S] [--db FILE | --server]\n"
    "\n"
    "Scripted participants play whole experiments headless on the program's own screens:\n"
    "login, registration, notes, tests, treatments and the endings these reach. random acts\n"
    "at random within the rules; bayes orders every test, takes the disease most probable\n"
    "given the results and prescribes its best treatment. The same seed gives the same rows.\n"
    "The rows go into a new database file in data/ holding a copy of the study's scenario,\n"
    "never into the study's own file unless --db names it (no other program may write to\n"
    "the file meanwhile: orvex on it must be closed), nor into the server a lab's orvex.conf\n"
    "names unless --server is given. On a server's folder a new file is made with the\n"
    "password of its orvex.conf.\n"
    "\n"
    "  --setting NAME       the scenario to play (one of the database's; letter case\n"
    "                       ignored)\n"
    "  --participants N     scripted participants, each logging in once\n"
    "  --episodes K         episodes per participant\n"
    "  --strategy S         random (default) or bayes\n"
    "  --seed S             seed of every draw (default 1)\n"
    "  --db FILE            the database to write into; created from the scenario if new\n"
    "  --server             into the server's study itself, beside the participants' rows\n"
    "\n"
    "A run that fails (a scenario the program refuses, an error while recording, or\n"
    "Ctrl-C or SIGTERM, which end it between two steps of the clock) exits 1 and removes\n"
    "the file it made, with its lock and side files. A file --db names that was there\n"
    "before, or the server, keeps what the run recorded until then: its whole episodes and\n"
    "the one cut off, which stays unfinished.\n";

namespace {

// The signal that asks a run to stop (SIGINT, SIGTERM), 0 while none has come.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void askToStop(int signal) { stopSignal = signal; }

// While a run goes on, SIGINT and SIGTERM end it between two steps of the clock, so that what
// it made can be removed, rather than killing it mid-write.
class StopOnSignals {
public:
    StopOnSignals() {
        stopSignal = 0;
        struct sigaction action {};
        action.sa_handler = askToStop;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, &interrupt_);
        ::sigaction(SIGTERM, &action, &terminate_);
    }
    ~StopOnSignals() {
        ::sigaction(SIGINT, &interrupt_, nullptr);
        ::sigaction(SIGTERM, &terminate_, nullptr);
        // A signal that came after the run's last step asks nothing of a later run.
        stopSignal = 0;
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction terminate_ {};
};

void stopWhenAsked() {
    if (stopSignal)
        throw LabError(std::string("Interrupted by ") +
                       (stopSignal == SIGINT ? "SIGINT" : "SIGTERM") + ".");
}

// A database file this run made, with the engine's side files and the lock file, removed on
// every way out but success: a failed run leaves nothing that looks like a result.
class MadeFile {
public:
    MadeFile(fs::path file, bool lockWasThere) : file_(std::move(file)), lock_(!lockWasThere) {}
    ~MadeFile() {
        if (kept_ || file_.empty()) return;
        std::error_code ignored;
        if (armed_)
            for (const char* side : {"", "-journal", "-wal", "-shm"})
                fs::remove(file_.string() + side, ignored);
        if (lock_) fs::remove(db::WriterLock::lockFileOf(file_), ignored);
    }
    MadeFile(const MadeFile&) = delete;
    MadeFile& operator=(const MadeFile&) = delete;
    // Once the file is there; before, only a lock file made by the run is removed.
    void arm() { armed_ = true; }
    void keep() { kept_ = true; }

private:
    fs::path file_;
    bool lock_;
    bool armed_ = false;
    bool kept_ = false;
};

// The world outside the screens for a scripted run: the participant's answers, a tick counter
// that only the run moves, and a calendar that follows it, so a seeded run is the same run.
class LabHost : public ui::Host {
public:
    std::function<void(ui::Form&)> onModal;
    std::uint32_t ticks = 0;

    ui::Answer messageBox(const std::string& prompt, ui::Buttons buttons, ui::Icon,
                          const std::string& title) override {
        last_ = prompt;
        if (buttons != ui::Buttons::YesNo) return ui::Answer::Ok;
        // Another program holding the file: waited for as a patient moderator would, through
        // the program's own lock retry, for about forty seconds; then the general dialog ends
        // the run.
        const std::string lockQuestion = " Retry?";
        if (title == ui::applicationTitle && prompt.size() > lockQuestion.size() &&
            prompt.compare(prompt.size() - lockQuestion.size(), lockQuestion.size(),
                           lockQuestion) == 0)
            return ++lockQuestions_ <= maxLockQuestions ? ui::Answer::Yes : ui::Answer::No;
        // The moderator's questions the script means to answer Yes; a failure that is no lock
        // is not retried.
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
    // The lock retry's pauses are real waits for the other program; the run's ticks stand still.
    void sleep(std::chrono::microseconds duration) override {
        std::this_thread::sleep_for(duration);
    }
    void waitResponsive(std::chrono::milliseconds) override {}
    [[noreturn]] void endProgram() override {
        throw LabError("The program ended after the message: " + last_);
    }
    std::uint32_t tickCount() override { return ticks; }
    DateTime now() override { return ui::scriptedDateTime(ticks); }
    std::chrono::system_clock::time_point utcNow() override { return ui::scriptedUtc(ticks); }
    std::string stationName() override { return systemHostName(); }

private:
    // Each question comes after ten pauses, about a second of waiting.
    static constexpr int maxLockQuestions = 40;
    std::string last_;
    int lockQuestions_ = 0;
};

// What a participant does after each tick of the clock, and on the diagnosis screen whenever it
// is shown (opened by the participant or forced by a test result).
class Strategy {
public:
    explicit Strategy(std::uint64_t seed) : rng_(seed) {}
    virtual ~Strategy() = default;
    virtual void act(App& app, int trialsWanted) = 0;
    // Leaves the screen through one of its buttons, as the modal screen requires.
    virtual void diagnose(App& app, frmDiagnosis& form) = 0;
    virtual void newEpisode() {}

protected:
    double draw() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
    int pick(int n) { return static_cast<int>(draw() * n); }
    std::mt19937_64 rng_;
};

int testRows(App& app) {
    return std::min<int>(app.model.disease.symptomRowCount, app.main().optTest.size());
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
    // The treatments are offered once a diagnosis has been committed.
    if (!main.fraTreatment.visible() || !main.cmdPrescribe.enabled() ||
        !main.lstTreatments.enabled())
        return;
    main.lstTreatments.click(treatment + 1);
    main.cmdPrescribe.click();
}

void chooseByName(ui::ComboBox& box, const std::string& name) {
    const auto& items = box.items();
    const auto found = std::find(items.begin(), items.end(), name);
    if (found == items.end()) throw LabError("The diagnosis screen does not offer " + name + ".");
    box.chooseItem(static_cast<int>(found - items.begin()));
}

// Back to one row, the one a participant may change, so that a diagnosis can be built afresh.
void removeAddedRows(frmDiagnosis& form) {
    while (form.hypothesisCount > 1) form.cmdAdd[form.hypothesisCount - 2].click();
}

// The meters to the given values without a yoke pass moving any of them: every meter that must
// come down does so first, so that raising the others never takes the total above the values'
// own total.
void setMeters(frmDiagnosis& form, const std::vector<int>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (form.hsbBelief[i].value() > values[i]) form.hsbBelief[i].setValue(values[i]);
    for (std::size_t i = 0; i < values.size(); ++i) form.hsbBelief[i].setValue(values[i]);
    // With yoking the commit waits for a meter to move; one already where it should be is
    // moved away and back, as a participant would.
    if (!form.cmdDiagnose.enabled() && !values.empty()) {
        ui::ScrollBar& meter = form.hsbBelief[0];
        const int value = meter.value();
        meter.setValue(value > meter.min() ? value - 1 : value + 1);
        meter.setValue(value);
    }
}

// Commits through "Return to Tests" while there are tests left to order and the button is
// offered, otherwise through the button that goes on to the treatments (or finishes).
void commit(App& app, frmDiagnosis& form, bool backToTests) {
    if (backToTests && form.cmdTests.visible() && form.cmdTests.enabled())
        form.cmdTests.click();
    else
        form.cmdDiagnose.click();
    (void)app;
}

class RandomStrategy : public Strategy {
public:
    using Strategy::Strategy;
    void act(App& app, int trialsWanted) override {
        if (draw() > 0.08) return;
        frmOrvex& main = app.main();
        const int treatments = static_cast<int>(app.model.treatments.treatments.size());
        switch (pick(11)) {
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
            if (app.run.trialNumber < trialsWanted && draw() < 0.15) {
                int key = 'o';
                main.cmdRemove.keyPress(key);
            }
            break;
        case 9:
            if (draw() < 0.5) {
                if (main.cmdDiagnosis.enabled())
                    main.cmdDiagnosis.click();
                else if (main.cmdChange.enabled())
                    main.cmdChange.click();
            }
            break;
        default: break;
        }
    }

    void diagnose(App& app, frmDiagnosis& form) override {
        if (form.cmdCancel.visible() && form.cmdCancel.enabled() && draw() < 0.2) {
            form.cmdCancel.click();
            return;
        }
        const int diseases = form.diseaseCount();
        if (!app.options().chkDiagnoseAll.checked()) {
            removeAddedRows(form);
            const int rows = 1 + pick(diseases);
            for (int i = 0; i < rows; ++i) {
                ui::ComboBox& box = form.cboHypothesis[i];
                // Now and then a name the list does not hold, which the screen refuses.
                if (draw() < 0.1) {
                    box.setText("not a disease");
                    form.cmdDiagnose.click();
                }
                box.chooseItem(pick(static_cast<int>(box.items().size())));
                if (i + 1 < rows) form.cmdAdd[i].click();
            }
        }
        int total = 0;
        for (int i = 0; i < form.hypothesisCount; ++i) {
            ui::ScrollBar& meter = form.hsbBelief[i];
            meter.setValue(meter.min() + pick(meter.max() - meter.min() + 1));
            total += meter.value();
        }
        // An all-diseases judgment needs some belief somewhere.
        if (total == 0) form.hsbBelief[pick(form.hypothesisCount)].setValue(1);
        if (!form.cmdDiagnose.enabled()) setMeters(form, {form.hsbBelief[0].value()});
        commit(app, form, draw() < 0.5);
    }

private:
    int notes_ = 0;
};

class BayesStrategy : public Strategy {
public:
    using Strategy::Strategy;
    void newEpisode() override {
        treated_ = false;
        diagnosed_ = false;
    }
    void act(App& app, int) override {
        const int rows = testRows(app);
        for (int s = 0; s < rows; ++s) {
            if (!app.model.tests.tests.at(s).issued) {
                issue(app, s);
                return;
            }
            if (!app.model.tests.tests.at(s).done) return;
        }
        if (!diagnosed_) {
            diagnosed_ = true;
            frmOrvex& main = app.main();
            if (main.cmdDiagnosis.enabled())
                main.cmdDiagnosis.click();
            else if (main.cmdChange.enabled())
                main.cmdChange.click();
            if (!app.run.episode.running) return;
        }
        if (treated_) return;
        treated_ = true;
        const std::vector<double> posterior = posteriorOfResults(app);
        const int best = static_cast<int>(std::max_element(posterior.begin(), posterior.end()) -
                                          posterior.begin());
        const auto& treatments = app.model.treatments.treatments;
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

    // One row per disease the posterior gives at least a whole percent, most probable first,
    // each meter at its posterior in whole percent; on an all-diseases screen every meter.
    void diagnose(App& app, frmDiagnosis& form) override {
        const std::vector<double> posterior = posteriorOfResults(app);
        const int diseases = std::min<int>(form.diseaseCount(), posterior.size());
        std::vector<int> percent(diseases);
        for (int d = 0; d < diseases; ++d)
            percent[d] = static_cast<int>(std::lround(posterior[d] * 100));
        const int best = static_cast<int>(std::max_element(posterior.begin(), posterior.end()) -
                                          posterior.begin());
        std::vector<int> meters;
        if (app.options().chkDiagnoseAll.checked()) {
            meters = percent;
        } else {
            std::vector<int> order(diseases);
            for (int d = 0; d < diseases; ++d) order[d] = d;
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return posterior[a] > posterior[b]; });
            removeAddedRows(form);
            const auto& names = app.model.disease.diseaseNames;
            for (int i = 0; i < diseases; ++i) {
                const int d = order[i];
                if (i > 0 && percent[d] < 1) break;
                if (i > 0) form.cmdAdd[i - 1].click();
                chooseByName(form.cboHypothesis[i], names.at(d));
                meters.push_back(std::max(1, percent[d]));
            }
        }
        // Rounding can pass 100 in total; the most probable gives way.
        int total = 0;
        for (int v : meters) total += v;
        int& top = meters[app.options().chkDiagnoseAll.checked() ? best : 0];
        top -= std::max(0, total - 100);
        setMeters(form, meters);
        bool testsLeft = false;
        for (int s = 0; s < testRows(app); ++s)
            testsLeft = testsLeft || !app.model.tests.tests.at(s).done;
        commit(app, form, testsLeft);
    }

private:
    // The probability of each disease given the results shown so far, from the base rates and
    // the symptom chances.
    static std::vector<double> posteriorOfResults(App& app) {
        const auto& base = app.model.disease.currentBaseRates();
        const int diseases = std::min<int>(base.count, app.model.disease.diseaseCount);
        std::vector<double> p(std::max(diseases, 1), diseases > 0 ? 0 : 1);
        double sum = 0;
        for (int d = 0; d < diseases; ++d) {
            p[d] = base.rates.at(d) / 100.0;
            for (int s = 0; s < testRows(app); ++s) {
                const TestState& test = app.model.tests.tests.at(s);
                if (!test.done) continue;
                const double q = app.model.disease.symptomRows.at(s).probabilities.at(d) / 100.0;
                p[d] *= test.result == "Present" ? q : 1 - q;
            }
            sum += p[d];
        }
        if (sum > 0)
            for (double& v : p) v /= sum;
        return p;
    }

    bool treated_ = false;
    bool diagnosed_ = false;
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

std::uint64_t participantSeed(std::uint64_t seed, int p) {
    return seed * 1000003 + static_cast<std::uint64_t>(p);
}

SimulationResult simulate(db::Backend& backend, const db::AppFolder& folder,
                          const SimulationPlan& plan, Progress* progress) {
    SimulationResult result;
    LabHost host;
    Random random(plan.seed);
    db::Database database(backend, host);
    long long scoreChange = 0;
    // Each participant's trial before this run, so that the summary counts this run's only
    // when the file holds earlier runs of the same names.
    std::vector<std::pair<std::string, int>> firstTrials;
    for (int p = 0; p < plan.participants; ++p) {
        random.seed(participantSeed(plan.seed, p));
        std::unique_ptr<Strategy> strategy;
        if (plan.strategy == "bayes")
            strategy = std::make_unique<BayesStrategy>(plan.seed * 7919 + p);
        else
            strategy = std::make_unique<RandomStrategy>(plan.seed * 7919 + p);
        const std::string name =
            "sim-" + plan.strategy + "-" + std::to_string(plan.seed) + "-" + std::to_string(p + 1);
        App app(host, database, random, folder);
        // Every trial records the seed of the generator it draws from (the run takes it as it
        // is built) and who played it.
        app.run.conditions.source = plan.strategy;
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
            } else if (form.name() == "frmDiagnosis") {
                strategy->diagnose(app, static_cast<frmDiagnosis&>(form));
            } else {
                form.hide();
            }
        };
        app.startup.load();
        const int firstTrial = app.run.trialNumber - 1;
        firstTrials.emplace_back(name, firstTrial);
        const int wanted = firstTrial + plan.episodes;
        TimerRun timers(host);
        int trial = app.run.trialNumber;
        long long scoreBefore = app.run.currentScore;
        strategy->newEpisode();
        for (;;) {
            if (!app.run.episode.running || app.run.trialNumber != trial) {
                ++result.episodes;
                scoreChange += app.run.currentScore - scoreBefore;
                if (progress && progress->due())
                    progress->show(
                        "Simulating: " + groupedCount(result.episodes) + " of " +
                        groupedCount(static_cast<long long>(plan.participants) * plan.episodes) +
                        " episodes");
                if (app.run.trialNumber >= wanted && !app.run.episode.running) break;
                if (!app.run.episode.running) app.main().cmdNextPatient.click();
                trial = app.run.trialNumber;
                scoreBefore = app.run.currentScore;
                strategy->newEpisode();
            }
            stopWhenAsked();
            if (timers.step(app.main()) && app.run.episode.running) strategy->act(app, wanted);
        }
    }
    // The endings as recorded, so that what the summary says is what the file holds.
    withConnection(backend, true, [&](db::Connection& connection) {
        result.endings.clear();
        for (const auto& [subject, before] : firstTrials) {
            auto statement = connection.query(
                "SELECT [Result], count(*) FROM [dataTrial] WHERE [Subject] = ? AND [Trial] > ? "
                "GROUP BY [Result]",
                {db::Value(subject), db::Value(before)});
            std::vector<db::Value> row;
            while (statement->step(row))
                result.endings[row[0].isNull() ? "unfinished" : row[0].text()] +=
                    static_cast<int>(row[1].integer());
        }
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

    // Set before anything is made, so that a signal never finds a file left behind.
    StopOnSignals stopOnSignals;
    Study study(folder);
    if (args.has("server")) {
        if (!study.onServer())
            throw UsageError(
                "--server plays into the server this folder's orvex.conf names; "
                "it names none");
        if (args.has("db")) throw UsageError("give --server or --db, not both");
    }
    // The scenario as the database to play on spells it; one it cannot play is an error.
    auto playable = [&](db::Backend& backend) {
        withConnection(backend, true, [&](db::Connection& connection) {
            const auto spellings = chosenSettings(connection, {plan.setting}, Scenarios::playable);
            if (std::find(spellings.begin(), spellings.end(), plan.setting) == spellings.end())
                plan.setting = spellings.front();
        });
    };
    fs::path file = args.has("db") ? fs::absolute(args.value("db")) : fs::path();
    if (file.empty() && !args.has("server")) {
        std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
        file =
            folder.root / "data" /
            ("Simulated-" + plan.strategy + "-" + std::to_string(plan.seed) + "-" + text + ".db");
    }
    const bool lockWasThere = !file.empty() && fs::exists(db::WriterLock::lockFileOf(file));
    // No other program writes the file meanwhile, whichever folder it was started from.
    std::unique_ptr<db::WriterLock> oneWriter;
    if (!file.empty()) oneWriter = std::make_unique<db::WriterLock>(file);
    // A file made here holds nothing but a copy of the scenario and rows its seed makes again,
    // so its writes need not wait for the disk; a file --db names that exists may be the study's.
    const bool created = !file.empty() && !fs::exists(file);
    MadeFile made(file, lockWasThere);
    if (created) {
        playable(study.backend());
        const std::string password = filePassword(folder);
        ScenarioContent content;
        withConnection(study.backend(), true, [&](db::Connection& connection) {
            connection.beginSnapshot();
            content = readScenario(connection);
            connection.execute("COMMIT");
        });
        fs::create_directories(file.parent_path());
        if (!db::SqlCipherBackend::create(file, password, db::schemaScript()))
            throw LabError(file.string() + " was made by another program meanwhile.");
        made.arm();
        db::SqlCipherBackend fresh(file, password);
        withConnection(fresh, false,
                       [&](db::Connection& connection) { replaceScenario(connection, content); });
    }
    std::unique_ptr<Study> target;
    if (!file.empty())
        target = std::make_unique<Study>(
            folder, file, created ? db::Durability::disposable : db::Durability::durable);
    Study& into = target ? *target : study;
    if (!created) playable(into.backend());
    SimulationResult result;
    try {
        Progress progress(c.err, c.terminal, c.clock);
        result = simulate(into.backend(), folder, plan, &progress);
    } catch (const std::exception& e) {
        if (created)
            throw LabError(std::string(e.what()) + "\nThe run made " + file.string() +
                           ", which is removed.");
        throw LabError(std::string(e.what()) + "\nWhat the run recorded until then stays in " +
                       into.name() + ": its whole episodes, and the one cut off as unfinished.");
    }
    made.keep();
    std::string endings;
    for (const auto& [ending, n] : result.endings)
        endings += (endings.empty() ? "" : ", ") + ending + " " + std::to_string(n);
    char mean[32];
    std::snprintf(mean, sizeof mean, "%.1f", result.meanScoreChange);
    c.out << plan.strategy << ": " << result.episodes << " episodes; endings: " << endings
          << "; mean score change " << mean << "\n"
          << "Rows written to " << into.name() << "\n";
    return exitSuccess;
}

}  // namespace orvex::lab
