// Where a program keeps its application folder, by the rule it was built with, and what its
// first start makes there: an installed program's folder away from the program file, with the
// installation's patient files, and a folder it cannot write reported with its path and cause.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "database/database_config.h"
#include "database/folder_setup.h"
#include "support/test_database.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

// Gives a test an empty folder of its own. The process id keeps runs at the same time apart, and
// `name` keeps the tests of one run apart, so two tests must not share a name: the second call
// would delete the first one's folder. Whoever calls this also removes the folder.
fs::path freshFolder(const std::string& name) {
    auto dir =
        fs::temp_directory_path() / ("orvex-setup-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Paths of files and folders alike, relative to `root`. The iterator promises no order, so the
// names are sorted to compare with a written list. A `root` that does not exist throws, so an
// empty result also shows that the folder is there.
std::vector<std::string> listing(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(fs::relative(entry.path(), root).string());
    std::sort(names.begin(), names.end());
    return names;
}

// A file that cannot be opened reads as an empty string, not as an error. Comparing two files by
// this alone would not show that they exist.
std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An unpacked installation: bin/orvex beside share/orvex/Patients with two patients.
struct Installation {
    fs::path root;
    fs::path executable() const { return root / "usr" / "bin" / "orvex"; }
    fs::path patients() const { return root / "usr" / "share" / "orvex" / "Patients"; }

    // `root` is set before the body runs, as the paths made here are all derived from it. The
    // program file itself is never created, only its folder: locating the application folder needs
    // no more than its path.
    explicit Installation(const std::string& name) : root(freshFolder(name)) {
        fs::create_directories(executable().parent_path());
        fs::create_directories(patients());
        std::ofstream(patients() / "ellis.txt") << "Ms Ellis, 34, a teacher.";
        // The length is given because the bytes include a NUL: built from the bare literal, the
        // string would end after the 4 bytes of "\x89PNG" and the copy would not be tested with a
        // zero byte.
        std::ofstream(patients() / "ellis.png", std::ios::binary) << std::string("\x89PNG\0\1", 6);
        std::ofstream(patients() / "raman.txt") << "Mr Raman, 61.";
    }
    ~Installation() { fs::remove_all(root); }

    // `dataHome` takes the place of XDG_DATA_HOME and ORVEX_HOME is left empty, so the application
    // folder is `dataHome`/orvex and the content to copy comes from usr/share/orvex below `root`.
    db::AppFolder folderAt(const fs::path& dataHome) const {
        return db::AppFolder::locate(db::FolderRule::userDataFolder,
                                     {"", dataHome.string(), "/home/jo", executable()});
    }
};

TEST(FolderLocation, FollowsTheRuleTheProgramWasBuiltWith) {
    using db::FolderRule;
    const fs::path program = "/opt/orvex/bin/orvex";
    const fs::path content = "/opt/orvex/share/orvex";
    struct Case {
        const char* what;
        FolderRule rule;
        // In order: ORVEX_HOME, XDG_DATA_HOME, the home folder and the program file. An empty
        // string stands for one that is not set.
        db::FolderSources sources;
        // An empty `installedContent` means there is nothing to copy patient files from, as under
        // the `programFolder` rule. Otherwise it is share/orvex beside the program's bin:
        // /opt/orvex/bin/orvex gives /opt/orvex/share/orvex.
        fs::path root, installedContent;
    };
    const std::vector<Case> cases = {
        {"build tree: beside the program, whatever the data folder",
         FolderRule::programFolder,
         {"", "/xdg", "/home/jo", program},
         "/opt/orvex/bin",
         ""},
        {"build tree with ORVEX_HOME",
         FolderRule::programFolder,
         {"/srv/study", "/xdg", "/home/jo", program},
         "/srv/study",
         ""},
        {"relative ORVEX_HOME from the working folder",
         FolderRule::programFolder,
         {"study", "", "/home/jo", program},
         fs::current_path() / "study",
         ""},
        {"installed: the data folder convention",
         FolderRule::userDataFolder,
         {"", "/xdg/data", "/home/jo", program},
         "/xdg/data/orvex",
         content},
        {"installed without XDG_DATA_HOME",
         FolderRule::userDataFolder,
         {"", "", "/home/jo", program},
         "/home/jo/.local/share/orvex",
         content},
        {"installed: a relative XDG_DATA_HOME is no data folder",
         FolderRule::userDataFolder,
         {"", "data", "/home/jo", program},
         "/home/jo/.local/share/orvex",
         content},
        {"installed: a lab's shared folder, which starts with the patient files too",
         FolderRule::userDataFolder,
         {"/srv/lab", "/xdg", "/home/jo", program},
         "/srv/lab",
         content},
        {"unpacked tree: its own share folder",
         FolderRule::userDataFolder,
         {"", "/xdg", "/home/jo", "/tmp/root/usr/bin/orvex"},
         "/xdg/orvex",
         "/tmp/root/usr/share/orvex"},
    };
    for (const auto& c : cases) {
        const auto folder = db::AppFolder::locate(c.rule, c.sources);
        EXPECT_EQ(folder.root, c.root) << c.what;
        EXPECT_EQ(folder.installedContent, c.installedContent) << c.what;
    }
}

TEST(FolderLocation, AnInstalledProgramWithoutAnyHomeSaysHowToNameAFolder) {
    try {
        // No candidate is left here: ORVEX_HOME and the home folder are empty, and "data" is
        // relative, so it does not count as a data folder.
        db::AppFolder::locate(db::FolderRule::userDataFolder, {"", "data", "", "/usr/bin/orvex"});
        FAIL() << "a data folder was made up without a home";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Set ORVEX_HOME"), std::string::npos) << e.what();
    }
    // The build tree needs no home.
    EXPECT_EQ(
        db::AppFolder::locate(db::FolderRule::programFolder, {"", "", "", "/b/app/orvex"}).root,
        "/b/app");
}

TEST(FolderSetup, FirstStartOfAnInstalledProgramMakesTheFolderWithThePatientFiles) {
    ORVEX_FILE_ONLY();
    Installation installed("first");
    const auto folder = installed.folderAt(installed.root / "home" / "jo" / "data");
    // The folder has to be missing at this point, or the call below would not be a first start.
    ASSERT_FALSE(fs::exists(folder.root));

    EXPECT_TRUE(db::provideAppFolder(folder));
    // Only the patient files are expected so far. The configuration and the database come with
    // `prepareAppFolder`, so this comparison has to stand before that call.
    EXPECT_EQ(listing(folder.root),
              (std::vector<std::string>{"Patients", "Patients/ellis.png", "Patients/ellis.txt",
                                        "Patients/raman.txt"}));
    for (const char* name : {"ellis.png", "ellis.txt", "raman.txt"})
        EXPECT_EQ(contents(folder.patientsFolder() / name), contents(installed.patients() / name))
            << name;
    // The start goes on as in any folder: orvex.conf and the database with the demo content.
    db::prepareAppFolder(folder);
    EXPECT_TRUE(fs::exists(folder.databaseFile()));
    const std::string message = db::firstStartMessage(folder);
    EXPECT_NE(message.find(folder.root.string()), std::string::npos) << message;
    EXPECT_NE(message.find("ORVEX_HOME"), std::string::npos) << message;

    // Later starts, and a newer installation, leave the study's patient files as they are.
    std::ofstream(folder.patientsFolder() / "ellis.txt") << "Edited by the lab.";
    fs::remove(folder.patientsFolder() / "raman.txt");
    std::ofstream(installed.patients() / "okafor.txt") << "A new demo patient.";
    // Three differences, three ways to go wrong: overwriting would undo the edit of ellis.txt,
    // filling gaps would bring back raman.txt, and adding what is new would bring in okafor.txt.
    EXPECT_FALSE(db::provideAppFolder(folder));
    EXPECT_EQ(contents(folder.patientsFolder() / "ellis.txt"), "Edited by the lab.");
    EXPECT_FALSE(fs::exists(folder.patientsFolder() / "raman.txt"));
    EXPECT_FALSE(fs::exists(folder.patientsFolder() / "okafor.txt"));
}

TEST(FolderSetup, FoldersThatAreNotNewGetNoPatientFiles) {
    Installation installed("not-new");
    // A study moved in without its patient files is the lab's to complete, not the demo's.
    const auto study = installed.folderAt(installed.root / "study");
    // Has to come first, since an output stream makes a file but not the folders above it.
    fs::create_directories(study.databaseFile().parent_path());
    testing::writePrivateFile(study.configFile(), "[database]\npassword = Test-pass1\n");
    std::ofstream(study.databaseFile()) << "";
    EXPECT_FALSE(db::provideAppFolder(study));
    EXPECT_FALSE(fs::exists(study.patientsFolder()));

    // The build tree's rule has no installation to copy from: the folder is only made.
    const db::AppFolder portable{installed.root / "portable" / "app"};
    // Neither "portable" nor "app" exists yet, so this also shows that missing parent folders are
    // made.
    EXPECT_TRUE(db::provideAppFolder(portable));
    EXPECT_TRUE(listing(portable.root).empty());
}

TEST(FolderSetup, AnInstallationWithoutItsPatientFilesIsReportedAndNothingIsLeftBehind) {
    Installation installed("no-patients");
    // Only Patients goes; share/orvex stays, so the installation is found but has no patients to
    // give.
    fs::remove_all(installed.patients());
    const auto folder = installed.folderAt(installed.root / "data");
    try {
        db::provideAppFolder(folder);
        FAIL() << "a folder was set up without patient files";
    } catch (const std::runtime_error& e) {
        // The path looked for is the source in the installation, not the application folder that
        // was being set up.
        EXPECT_NE(std::string(e.what()).find(installed.patients().string()), std::string::npos)
            << e.what();
    }
    // The application folder itself remains, but without a Patients folder begun and not filled.
    EXPECT_TRUE(listing(folder.root).empty());
}

// What `start` reports when run by an account that cannot write `parent`: as itself when it is
// no administrator, as the account nobody otherwise (the administrator writes anywhere, so that
// is the only way to meet the refusal).
std::string refusalOf(const std::function<void()>& start, const fs::path& parent) {
    ::chmod(parent.c_str(), 0555);
    int answer[2];
    if (::pipe(answer) != 0) return "no pipe";
    // A process that has given up the administrator's account cannot take it back, so the child
    // does it and the parent keeps the right to restore `parent`. The child's memory is its own,
    // hence the pipe for the message. It leaves by `_exit`, so that the test's clean-up does not
    // run twice.
    pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        // Stays as it is when `start` returns without an exception, so the caller's comparison
        // with the expected refusal fails.
        std::string message = "accepted";
        // The group has to change first: once the user is no longer the administrator, `setgid`
        // would be refused.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            message = "cannot become nobody";
        else {
            try {
                start();
            } catch (const std::runtime_error& e) {
                // `fs::filesystem_error` is a `runtime_error` too, so an error the program did not
                // put into its own words arrives here as its raw text.
                message = e.what();
            }
        }
        (void)!::write(answer[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string message;
    char buffer[512];
    // Reads until the end of the pipe, which comes only when no write end is open; that is why the
    // parent closed its own above. A message of 700 bytes arrives as 512 and 188. Reading goes
    // before `waitpid`, as a child writing into a full pipe would never end.
    for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;) message.append(buffer, n);
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    ::chmod(parent.c_str(), 0755);
    return message;
}

std::string refusalFor(const db::AppFolder& folder, const fs::path& parent) {
    return refusalOf([&] { db::provideAppFolder(folder); }, parent);
}

TEST(FolderSetup, AFolderThatCannotBeWrittenIsReportedWithItsPathAndTheRealCause) {
    const fs::path dir = freshFolder("refused");
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    // An ordinary file, used further down as if it were a folder.
    std::ofstream(dir / "a-file") << "";
    struct Case {
        const char* what;
        fs::path root;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"a read-only installation folder, the program's own", dir,
         "Orvex cannot write to its application folder " + dir.string() + ": Permission denied."},
        {"a new folder where the account may not make one", dir / "orvex",
         "Orvex cannot create its application folder " + (dir / "orvex").string() +
             ": Permission denied."},
    };
    for (const auto& c : cases) {
        // `dir` is the read-only folder in both cases: in the first it is the application folder
        // itself, in the second the parent in which that folder would be made.
        const std::string message = refusalFor(db::AppFolder{c.root}, dir);
        // `rfind` from position 0 can match only at the start, so this asks whether the message
        // begins with the expected text. What follows may vary, as long as it names ORVEX_HOME.
        EXPECT_EQ(message.rfind(c.expected, 0), 0u) << c.what << "\n" << message;
        EXPECT_NE(message.find("ORVEX_HOME"), std::string::npos) << c.what;
    }
    // Below a file, whoever runs it.
    try {
        // The system refuses a path that leads through a file even to the administrator, so this
        // needs no child process and no change of account.
        db::provideAppFolder(db::AppFolder{dir / "a-file" / "orvex"});
        FAIL() << "a folder below a file was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(
            std::string(e.what()).find((dir / "a-file" / "orvex").string() + ": Not a directory"),
            std::string::npos)
            << e.what();
    }
    fs::remove_all(dir);
}

// A folder the account may write whose data/ it may not: the first start says which folder and
// what to do, and writes no orvex.conf, so the start after the remedy makes the study.
TEST(FolderSetup, AReadOnlyDataFolderAtTheFirstStartIsNamedAndLeavesNoPasswordBehind) {
    const fs::path dir = freshFolder("data-refused");
    // Lets the account nobody write the application folder, so that only data/ can be the cause of
    // the refusal. Set afterwards because the umask limits the rights a new folder gets.
    fs::permissions(dir, fs::perms(0777));
    const db::AppFolder folder{dir};
    fs::create_directories(folder.databaseFile().parent_path());
    const std::string message = refusalOf([&] { (void)db::openConfiguredDatabase(folder); },
                                          folder.databaseFile().parent_path());
    // The whole message is compared, so a change of its wording has to be made here as well.
    EXPECT_EQ(message, "Orvex cannot make the file " + folder.databaseFile().string() +
                           ": the folder " + folder.databaseFile().parent_path().string() +
                           " is read-only for this account (Permission denied). Give this "
                           "account the right to write that folder (chmod u+w, or ask the "
                           "administrator who installed it), or set ORVEX_HOME to a folder it "
                           "can write.");
    // The application folder could be written, so a missing orvex.conf shows that the start did
    // not leave one, not that it was unable to.
    EXPECT_FALSE(fs::exists(folder.configFile()));
    EXPECT_FALSE(fs::exists(folder.databaseFile()));
    // Once the folder may be written, the start makes the study.
    auto backend = db::openConfiguredDatabase(folder);
    EXPECT_TRUE(fs::exists(folder.configFile()));
    EXPECT_TRUE(fs::exists(folder.databaseFile()));
    // Two files being there does not yet show that they belong together; opening the database
    // does.
    EXPECT_NO_THROW(backend->open(true));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orvex
