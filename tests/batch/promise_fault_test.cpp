// Each file call of the month-end commands failed in turn, with EIO and with ENOSPC, folder syncs
// included: no run reports success (status 0, or a listing line that says done) having lost its
// promise. The close lists no statement as closed whose replacement came after a failed sync
// (its archive file was then not known to be on the disk); the import none given its lines
// after one; the mail none as sent whose MAIL.LOG line was not synced; the outbox none whose
// message does not stand whole. A failed sync never ends with status 0; only a failed close of a
// descriptor that loses nothing may. (The screens' save is failed at every call by
// tests/devices/storage/injected_fault_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "batch/close_month.h"
#include "batch/import_lines.h"
#include "batch/mail_statements.h"
#include "devices/storage/injected_faults.h"
#include "storage/setup_file.h"
#include "storage/statement_file.h"
#include "summary_fixture.h"
#include "testing/fake_terminal.h"

namespace quentaro::testing {
namespace {

const std::vector<std::string> kStatements{"ACME.STA", "BAKER.STA", "COLE.STA"};

// Every plain file below the folder (by its path there) with its bytes.
std::map<std::string, std::string> filesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(folder).string()] = readBytes(entry.path());
        }
    }
    return files;
}

// A month-end command on a folder of three statements, run again and again with one file call
// failing.
class PromiseFaults : public ::testing::Test {
  protected:
    PromiseFaults() {
        clock.date = kAsOf;
        initial_[kSetupFileName] = defaultSetupFileBytes();
        initial_["ACME.STA"] = statementFileBytes(
            statementOf("ACME SUPPLY CO.", 100, {{"03/10/89", 80, 0, "A1", "BOLTS"}}));
        initial_["BAKER.STA"] = statementFileBytes(
            statementOf("BAKER & SONS", 0, {{"03/12/89", 20, 0, "B1", "FLOUR"}}));
        initial_["COLE.STA"] =
            statementFileBytes(statementOf("COLE FARMS", 5, {{"03/14/89", 0, 5, "", "PAYMENT"}}));
        initial_["EMAIL.CSV"] =
            "File,Email\r\nACME.STA,ap@acme.example.com\r\nBAKER.STA,baker@example.org\r\n"
            "COLE.STA,cole@example.org\r\n";
        initial_["LINES.CSV"] =
            "File,Date,Invoice,Description,Charge,Credit\r\n"
            "ACME.STA,03/20/89,A2,NUTS,5,\r\nCOLE.STA,03/21/89,C2,SEED,7,\r\n"
            "BAKER.STA,03/22/89,B2,SALT,3,\r\n";
        restore();
    }

    // The folder as the fixture made it, and nothing else.
    void restore() {
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            fs::remove_all(entry.path());
        }
        for (const auto& [name, bytes] : initial_) {
            writeBytes(dir / name, bytes);
        }
    }

    int close() {
        CloseMonthOptions options;
        options.asOf = kAsOf;
        return runCloseMonth(options, clock, dir.path(), out, errors);
    }
    int import() { return runImport(ImportOptions{"LINES.CSV"}, clock, dir.path(), out, errors); }
    int mail(bool outbox) {
        MailOptions options;
        options.files = kStatements;
        options.from = "billing@example.com";
        if (outbox) {
            options.outbox = "out";
        } else {
            options.sendmail = "cat >/dev/null";
            options.sendmailGiven = true;
        }
        return runMail(options, clock, dir.path(), out, errors);
    }

    // Whether a statement's file is replaced (its rename onto it made) before call n.
    bool replacedBefore(const InjectedFaults& faults, const std::string& name, int n) const {
        const std::string target = (dir / name).lexically_normal().string();
        for (int i = 0; i + 1 < n && i < int(faults.calls().size()); ++i) {
            if (std::string(faults.calls()[std::size_t(i)]) == "rename" &&
                faults.paths()[std::size_t(i)] == target) {
                return true;
            }
        }
        return false;
    }

    // The syncs of the file or folder in the run that did not fail (all but call n).
    static int syncsDone(const InjectedFaults& faults, const fs::path& path, int n) {
        int syncs = 0;
        for (int i = 0; i < int(faults.calls().size()); ++i) {
            syncs += i + 1 != n && std::string(faults.calls()[std::size_t(i)]) == "fsync" &&
                     faults.paths()[std::size_t(i)] == path.lexically_normal().string();
        }
        return syncs;
    }

    static bool isSync(const char* call) {
        return std::string(call) == "fsync" || std::string(call) == "syncfs";
    }

    // The command failed at every call of a clean run in turn; check(faults, n, status) after
    // each. Returns the rounds run.
    int failEachCall(const std::function<int()>& command,
                     const std::function<void(const InjectedFaults&, int, int)>& check) {
        std::vector<const char*> calls;
        {
            restore();
            out.str("");
            errors.str("");
            InjectedFaults counting({0, 0});
            EXPECT_EQ(command(), 0) << errors.str();
            calls = counting.calls();
            cleanPaths_ = counting.paths();
        }
        cleanCalls_ = calls;
        clean_ = out.str();
        cleanFiles_ = filesIn(dir.path());
        int rounds = 0;
        for (int n = 1; n <= int(calls.size()); ++n) {
            for (const int error : {EIO, ENOSPC}) {
                SCOPED_TRACE(std::to_string(n) + " " + calls[std::size_t(n - 1)] + " " +
                             (error == EIO ? "EIO" : "ENOSPC"));
                restore();
                out.str("");
                errors.str("");
                InjectedFaults faults({n, error});
                const int status = command();
                EXPECT_TRUE(faults.injected());
                const char* failed = calls[std::size_t(n - 1)];
                EXPECT_EQ(status != 0, !errors.str().empty()) << errors.str();
                if (status == 0) {
                    // Only a close that loses nothing, and then the run is the clean one.
                    EXPECT_STREQ(failed, "close") << errors.str();
                    EXPECT_EQ(out.str(), clean_);
                }
                if (isSync(failed)) {
                    EXPECT_NE(status, 0) << out.str();
                }
                check(faults, n, status);
                for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
                    EXPECT_FALSE(entry.path().filename().string().starts_with(".QUENTARO-"))
                        << entry.path();
                }
                ++rounds;
            }
        }
        std::printf("%d injected faults over %zu calls\n", rounds, calls.size());
        return rounds;
    }

    // Whether the listing names the statement at the start of a line as the command lists what
    // it has done.
    bool listed(const std::string& name, const std::string& as) const {
        return ("\n" + out.str()).find("\n" + name + as) != std::string::npos;
    }

    TempDir dir;
    FakeClock clock;
    std::ostringstream out;
    std::ostringstream errors;
    std::map<std::string, std::string> initial_;
    std::string clean_;
    std::vector<const char*> cleanCalls_;
    std::vector<std::string> cleanPaths_;
    std::map<std::string, std::string> cleanFiles_;
};

TEST_F(PromiseFaults, TheCloseListsNoStatementClosedWithoutItsArchiveFileOnTheDisk) {
    const fs::path archive = dir / "archive" / "1989-03";
    const int rounds = failEachCall([&] { return close(); },
                                    [&](const InjectedFaults& faults, int n, int status) {
                                        const char* failed = faults.calls()[std::size_t(n - 1)];
                                        for (const std::string& name : kStatements) {
                                            SCOPED_TRACE(name);
                                            const bool shown = listed(name, "     ");
                                            if (!shown) {
                                                continue;
                                            }
                                            // Listed as closed: closed, its archive file whole, and
                                            // replaced before any sync failed.
                                            EXPECT_NE(readBytes(dir / name), initial_[name]);
                                            EXPECT_EQ(readBytes(archive / name), initial_[name]);
                                            if (isSync(failed)) {
                                                EXPECT_TRUE(replacedBefore(faults, name, n))
                                                    << out.str();
                                            }
                                        }
                                        if (isSync(failed)) {
                                            EXPECT_EQ(status, 1);
                                        }
                                    });
    RecordProperty("rounds", rounds);
}

TEST_F(PromiseFaults, TheImportListsNoStatementGivenItsLinesAfterAFailedSync) {
    const int rounds =
        failEachCall([&] { return import(); },
                     [&](const InjectedFaults& faults, int n, int status) {
                         const char* failed = faults.calls()[std::size_t(n - 1)];
                         for (const std::string& name : kStatements) {
                             SCOPED_TRACE(name);
                             const std::string now = readBytes(dir / name);
                             EXPECT_TRUE(now == initial_[name] || now == cleanFiles_[name]);
                             if (!listed(name, "    ")) {
                                 continue;
                             }
                             // Listed: it has its lines, and got them before any sync failed.
                             EXPECT_EQ(now, cleanFiles_[name]);
                             if (isSync(failed)) {
                                 EXPECT_TRUE(replacedBefore(faults, name, n)) << out.str();
                             }
                         }
                         if (isSync(failed)) {
                             EXPECT_EQ(status, 1);
                         }
                     });
    RecordProperty("rounds", rounds);
}

TEST_F(PromiseFaults, TheMailListsNoStatementAsSentWhoseLogLineIsNotOnTheDisk) {
    const fs::path log = dir / "MAIL.LOG";
    const int rounds = failEachCall(
        [&] { return mail(false); },
        [&](const InjectedFaults& faults, int n, int status) {
            const char* failed = faults.calls()[std::size_t(n - 1)];
            int sent = 0;
            for (const std::string& name : kStatements) {
                sent += listed(name, ": sent to");
            }
            // Each statement listed as sent has its line in the log, synced.
            EXPECT_LE(sent, syncsDone(faults, log, n)) << out.str();
            const std::string logged = fs::exists(log) ? readBytes(log) : "";
            EXPECT_GE(int(std::count(logged.begin(), logged.end(), '\n')), sent);
            if (isSync(failed) && (faults.paths()[std::size_t(n - 1)] == log.string() ||
                                   faults.paths()[std::size_t(n - 1)] == dir.path().string())) {
                // The log or its new name not on the disk: the run stops there, with status 1.
                EXPECT_EQ(status, 1) << errors.str();
                EXPECT_NE(errors.str().find("sent, but MAIL.LOG could not be written"),
                          std::string::npos)
                    << errors.str();
            }
        });
    RecordProperty("rounds", rounds);
}

TEST_F(PromiseFaults, TheOutboxListsNoMessageThatDoesNotStandWhole) {
    const int rounds = failEachCall(
        [&] { return mail(true); },
        [&](const InjectedFaults& faults, int n, int status) {
            const char* failed = faults.calls()[std::size_t(n - 1)];
            for (const std::string& name : kStatements) {
                const std::size_t at = ("\n" + out.str()).find("\n" + name + ": out/");
                if (at == std::string::npos) {
                    continue;
                }
                const std::string file = out.str().substr(
                    at + name.size() + 2, out.str().find('\n', at) - at - name.size() - 2);
                SCOPED_TRACE(file);
                ASSERT_EQ(cleanFiles_.count(file), 1U);
                EXPECT_EQ(readBytes(dir / file), cleanFiles_.at(file));
            }
            if (isSync(failed)) {
                EXPECT_NE(status, 0);
            }
        });
    RecordProperty("rounds", rounds);
    // The messages' names are synced in their folder after the last of them was written.
    const std::string outbox = (dir / "out").string();
    std::size_t lastMessage = 0;
    std::size_t folderSync = 0;
    for (std::size_t i = 0; i < cleanCalls_.size(); ++i) {
        if (std::string(cleanCalls_[i]) != "fsync") {
            continue;
        }
        if (cleanPaths_[i] == outbox) {
            folderSync = i;
        } else if (cleanPaths_[i].starts_with(outbox + "/")) {
            lastMessage = i;
        }
    }
    EXPECT_GT(lastMessage, 0U);
    EXPECT_GT(folderSync, lastMessage);
}

}  // namespace
}  // namespace quentaro::testing
