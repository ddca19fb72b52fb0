// One game per data directory.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/InstanceLock.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh directory, so a lock left by one cannot affect the next.
class InstanceLockTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so it needs a writable string, and the real name is
        // known only after the call.
        std::string tmpl = (fs::path(testing::TempDir()) / "swaystack-lock-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure here instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string dir;
};

// Both locks are in this one process, so a second attempt must be refused even to the process that
// already holds it, and the reported holder is our own pid.
TEST_F(InstanceLockTest, ASecondHolderIsRefusedAndToldWhoHoldsIt) {
    InstanceLock first(dir);
    ASSERT_TRUE(first.IsHeld()) << first.Problem();
    InstanceLock second(dir);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(second.HeldByAnother());
    EXPECT_EQ(second.Problem(), "held by process " + std::to_string(getpid()));
}

TEST_F(InstanceLockTest, TheLockIsFreeOnceItsHolderIsGone) {
    { InstanceLock first(dir); }
    // The inner block has already destroyed the first lock, so its destructor must have let go.
    InstanceLock again(dir);
    EXPECT_TRUE(again.IsHeld());
}

// A killed game never leaves a stale lock: the system drops it with the process.
TEST_F(InstanceLockTest, AKilledHolderLeavesNoLockBehind) {
    // The pipe lets the child report whether it got the lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        InstanceLock held(dir);
        char c = held.IsHeld() ? 'y' : 'n';
        ssize_t ignored = write(ready[1], &c, 1);
        (void)ignored;
        // The child sits on the lock until it is killed. Should pause return, _exit leaves without
        // running the parent's test code or teardown in the child.
        pause();
        _exit(0);
    }
    char c = 0;
    // Blocks until the child has tried for the lock, so the checks below cannot run too early.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    {
        InstanceLock meanwhile(dir);
        EXPECT_TRUE(meanwhile.HeldByAnother());
        EXPECT_EQ(meanwhile.Problem(), "held by process " + std::to_string(pid));
    }
    // SIGKILL cannot be caught, so the child's destructor never runs and only the system can
    // release the lock.
    kill(pid, SIGKILL);
    // Waits until the child is really gone; without it the next attempt could still meet its lock.
    waitpid(pid, nullptr, 0);
    InstanceLock after(dir);
    EXPECT_TRUE(after.IsHeld());
    close(ready[0]);
    close(ready[1]);
}

// Failing to lock and being locked out are different answers: here nobody holds the directory, and
// Problem gives the system's error text.
TEST_F(InstanceLockTest, ADirectoryThatIsNotThereIsNoHolder) {
    InstanceLock lock(dir + "/missing");
    EXPECT_FALSE(lock.IsHeld());
    EXPECT_FALSE(lock.HeldByAnother());
    EXPECT_EQ(lock.Problem(), "No such file or directory");
}

// A symlinked instance.lock once let two games run on one directory.
TEST_F(InstanceLockTest, ASymlinkedLockFileStillKeepsASecondGameOut) {
    const std::string target = dir + "/elsewhere";
    {
        std::ofstream(target) << "what the link points at\n";
    }
    fs::create_symlink(target, dir + "/instance.lock");
    InstanceLock first(dir);
    ASSERT_TRUE(first.IsHeld()) << first.Problem();
    InstanceLock second(dir);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(second.HeldByAnother());
    // The file behind the link is not ours to write.
    std::ifstream in(target);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "what the link points at");
}

TEST_F(InstanceLockTest, ADanglingLinkCreatesNothingOutsideAndStillLocks) {
    // Lies beside the test directory, not in it. Opening the link with O_CREAT in the ordinary way
    // would create this file, which the exists check rules out.
    const std::string outside = dir + "-outside-lock";
    fs::create_symlink(outside, dir + "/instance.lock");
    InstanceLock first(dir);
    ASSERT_TRUE(first.IsHeld()) << first.Problem();
    EXPECT_FALSE(fs::exists(outside));
    InstanceLock second(dir);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(second.HeldByAnother());
}

// Once the name is removed, a second game could create a new file there and lock it without
// conflict, so the refusal cannot rest on that file alone.
TEST_F(InstanceLockTest, ALockFileRemovedWhileHeldDoesNotFreeTheDirectory) {
    InstanceLock first(dir);
    ASSERT_TRUE(first.IsHeld()) << first.Problem();
    fs::remove(dir + "/instance.lock");
    InstanceLock second(dir);
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(second.HeldByAnother());
}

// flock(1) and older games hold the lock file alone: that still counts.
TEST_F(InstanceLockTest, AHolderOfTheLockFileAloneKeepsAGameOut) {
    const int fd = ::open((dir + "/instance.lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // flock belongs to the open file, not the process, so this descriptor conflicts with the
    // game's own even though both are in one process.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    InstanceLock game(dir);
    EXPECT_FALSE(game.IsHeld());
    EXPECT_TRUE(game.HeldByAnother());
    ::close(fd);
    // Closing the only descriptor dropped the flock, so the directory is free again.
    InstanceLock after(dir);
    EXPECT_TRUE(after.IsHeld()) << after.Problem();
}

}  // namespace
