// The console host's BIOS against programs on the other end of a socket: what it answers, what
// it refuses, and that neither a broken request, a program that leaves mid-way, nor a flood
// of drawing while keys are typed costs a key or the host.
#include "console/bios_server.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bios_link/reply.h"

namespace console {
namespace {

using namespace std::chrono_literals;
using namespace bios_link;
using Clock = BiosServer::Clock;

std::span<const std::uint8_t> bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

Bytes frame_of(const Request& request) {
  Bytes out;
  encode_request(request, out);
  return out;
}

// One program's end of the link: blocking writes of frames, and replies read whole.
struct Program {
  int fd = -1;
  Bytes in;

  void send_bytes(std::span<const std::uint8_t> data) const {
    ASSERT_EQ(write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
  }
  void send(const Request& request) const { send_bytes(frame_of(request)); }
  void close_now() {
    close(fd);
    fd = -1;
  }
};

struct ServerFixture : ::testing::Test {
  EventLoop loop;
  screen::ScreenModel screen;
  std::string terminal_output;  // what the pseudo-terminal would have received
  std::vector<std::string> events;
  std::unique_ptr<KeyRouter> router;
  std::unique_ptr<BiosServer> server;

  ServerFixture() {
    router = std::make_unique<KeyRouter>(
        KeyRouter::Outputs{[this](std::span<const std::uint8_t> b) { terminal_output.append(b.begin(), b.end()); },
                           [this] { server->keys_arrived(Clock::now()); }, nullptr},
        Clock::now());
    server = std::make_unique<BiosServer>(loop, screen, *router, [this] { events.push_back("drained"); });
  }

  Program connect_pair() {
    int fds[2];
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    server->adopt(fds[0], {getpid(), getuid(), getgid()}, Clock::now());
    return Program{fds[1], {}};
  }

  // Runs the host's side for a while, or until `done` says so.
  void pump(std::chrono::milliseconds most, const std::function<bool()>& done = [] { return false; }) {
    const Clock::time_point end = Clock::now() + most;
    while (Clock::now() < end && !done()) {
      auto timeout = std::chrono::milliseconds{5};
      if (auto deadline = server->next_deadline()) {
        timeout = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()),
                             std::chrono::milliseconds{0}, timeout);
      }
      loop.run_once(timeout);
      server->on_time(Clock::now());
    }
  }

  // The next reply the program gets, pumping the host until it is whole.
  std::optional<Bytes> reply(Program& program, std::chrono::milliseconds most = 2s) {
    std::optional<Bytes> whole;
    pump(most, [&] {
      std::uint8_t chunk[4096];
      const ssize_t n = recv(program.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n > 0) program.in.insert(program.in.end(), chunk, chunk + n);
      const Split split = split_frame(program.in);
      if (split.result != Split::Result::kFrame) return false;
      whole = Bytes(program.in.begin(), program.in.begin() + static_cast<std::ptrdiff_t>(split.size));
      program.in.erase(program.in.begin(), program.in.begin() + static_cast<std::ptrdiff_t>(split.size));
      return true;
    });
    return whole;
  }

  Status status_of(const Bytes& reply_bytes) { return static_cast<Status>(reply_bytes[0]); }
  std::span<const std::uint8_t> payload_of(const Bytes& reply_bytes) {
    return std::span(reply_bytes).subspan(kHeaderSize);
  }
};

TEST_F(ServerFixture, DrawsAndReadsTheHostsScreen) {
  Program program = connect_pair();
  program.send(Hello{});
  program.send(SetCursor{{2, 78}});
  program.send(Teletype{{'a', 'b', 'c'}});  // wraps onto the next row
  program.send(GetCursor{});
  auto hello = reply(program);
  ASSERT_TRUE(hello);
  EXPECT_EQ(version_from(payload_of(*hello)), kVersion);
  ASSERT_TRUE(reply(program));  // set cursor
  ASSERT_TRUE(reply(program));  // teletype
  auto cursor = reply(program);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor_from(payload_of(*cursor)), (screen::CursorPos{3, 1}));
  EXPECT_EQ(screen.cell(2, 79).ch, 'b');
  EXPECT_EQ(screen.cell(3, 0).ch, 'c');

  // A frame drawn over coloured cells by the whole-screen requests keeps every colour.
  program.send(ReadScreen{});
  auto saved = reply(program);
  ASSERT_TRUE(saved);
  std::vector<screen::Cell> page(kPageCells);
  screen_from(payload_of(*saved), page);
  page[5] = {0xC9, 0x4E};
  page[kPageCells - 1] = {'z', 0x71};
  program.send(WriteScreen{page});
  program.send(SetCursor{{0, 4}});
  program.send(WriteCells{{{'x', 0x1F}, {'y', 0x2E}}});
  program.send(ReadCell{});
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(reply(program));
  auto cell = reply(program);
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell_from(payload_of(*cell)), (screen::Cell{'x', 0x1F}));
  EXPECT_EQ(screen.cell(0, 5), (screen::Cell{'y', 0x2E}));
  EXPECT_EQ(screen.cell(42, 79), (screen::Cell{'z', 0x71}));
  EXPECT_EQ(screen.get_cursor(), (screen::CursorPos{0, 4}));
}

// Host programs' output is taken in when it may come before what a program of the suite sends
// next, and at no other request.
TEST_F(ServerFixture, TakesInTheTerminalsOutputWhenAProgramConnectsAndWhenItsChildEnds) {
  Program program = connect_pair();
  EXPECT_EQ(events, std::vector<std::string>{"drained"});
  program.send(GetMode{});
  program.send(ChildStarting{});
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(reply(program));
  EXPECT_EQ(events.size(), 1u);
  program.send(ChildEnded{});
  ASSERT_TRUE(reply(program));
  EXPECT_EQ(events.size(), 2u);
}

// DOS output over the link goes through the console driver, row moves and all, and the
// driver's answer to a cursor report is in the keyboard buffer, not on the terminal.
TEST_F(ServerFixture, ConsoleOutputGoesThroughTheConsoleDriver) {
  server->set_host_terminal(0x8801'0000'0004ULL);
  Program program = connect_pair();
  program.send(Hello{});
  auto hello = reply(program);
  ASSERT_TRUE(hello);
  EXPECT_EQ(terminal_from(payload_of(*hello)), 0x8801'0000'0004ULL);

  const std::string_view text = "one\r\ntwo\xC9\x1b[1;1H\x1b[L\x1b[2;3H\x1b[6n";
  program.send(ConsoleOutput{Bytes(text.begin(), text.end())});
  program.send(KeyRead{});
  ASSERT_TRUE(reply(program));
  auto key = reply(program);
  ASSERT_TRUE(key);
  EXPECT_EQ(key_from(payload_of(*key)), 0x001B);
  EXPECT_EQ(screen.row_text(0), std::string(80, ' '));
  EXPECT_EQ(screen.row_text(1).substr(0, 3), "one");
  EXPECT_EQ(screen.row_text(2).substr(0, 6), "two\u2554");
  std::string answer;
  for (int i = 0; i < 5; ++i) {
    program.send(KeyRead{});
    auto next = reply(program);
    ASSERT_TRUE(next);
    answer += static_cast<char>(key_from(payload_of(*next)) & 0xFF);
  }
  EXPECT_EQ(answer, "[2;3R");
  EXPECT_EQ(terminal_output, "");
}

TEST_F(ServerFixture, WrongLengthsAreRefusedAndTheConnectionGoesOn) {
  Program program = connect_pair();
  Bytes bad;
  append_frame(bad, static_cast<std::uint8_t>(Op::kSetCursor), 0, Bytes{5});
  append_frame(bad, static_cast<std::uint8_t>(Op::kWriteScreen), 0, Bytes(10, 'x'));
  append_frame(bad, 0x7E, 0, {});
  program.send_bytes(bad);
  program.send(GetCursor{});
  EXPECT_EQ(status_of(*reply(program)), Status::kMalformed);
  EXPECT_EQ(status_of(*reply(program)), Status::kMalformed);
  EXPECT_EQ(status_of(*reply(program)), Status::kUnknownRequest);
  auto cursor = reply(program);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(status_of(*cursor), Status::kOk);
  EXPECT_EQ(server->sessions(), 1u);
  EXPECT_EQ(screen.get_cursor(), (screen::CursorPos{0, 0}));
}

TEST_F(ServerFixture, AnOversizedHeaderIsAnsweredAndTheConnectionClosed) {
  Program program = connect_pair();
  const std::uint8_t header[] = {static_cast<std::uint8_t>(Op::kTeletype), 0, 0xFF, 0xFF};
  program.send_bytes(header);
  auto refused = reply(program);
  ASSERT_TRUE(refused);
  EXPECT_EQ(status_of(*refused), Status::kOversized);
  pump(50ms, [&] { return server->sessions() == 0; });
  EXPECT_EQ(server->sessions(), 0u);
  std::uint8_t byte;
  EXPECT_EQ(recv(program.fd, &byte, 1, 0), 0);  // closed by the host
  program.close_now();
}

TEST_F(ServerFixture, AProgramThatLeavesMidRequestTakesNoKey) {
  Program half = connect_pair();
  const Bytes teletype = frame_of(Teletype{{'h', 'i'}});
  half.send_bytes(std::span(teletype).first(5));
  pump(20ms);
  half.close_now();
  Program waiting = connect_pair();
  waiting.send(KeyRead{});
  pump(20ms);
  waiting.close_now();
  pump(50ms, [&] { return server->sessions() == 0; });
  EXPECT_EQ(server->sessions(), 0u);
  EXPECT_EQ(screen.cell(0, 0).ch, ' ');

  Program next = connect_pair();
  router->typed(bytes("q"), Clock::now());
  next.send(KeyRead{});
  auto key = reply(next);
  ASSERT_TRUE(key);
  EXPECT_EQ(key_from(payload_of(*key)), 0x1071);
}

TEST_F(ServerFixture, AKeyThatAWaitSawStaysForTheNextProgram) {
  Program first = connect_pair();
  first.send(KeyCheck{50});
  auto none = reply(first);
  ASSERT_TRUE(none);
  EXPECT_EQ(key_check_from(payload_of(*none)), std::nullopt);  // the wait ran out
  first.send(KeyCheck{2000});
  pump(10ms);
  router->typed(bytes("\r"), Clock::now());
  auto seen = reply(first);
  ASSERT_TRUE(seen);
  EXPECT_EQ(key_check_from(payload_of(*seen)), 0x1C0D);
  first.close_now();
  pump(20ms);

  Program second = connect_pair();
  second.send(KeyRead{});
  auto key = reply(second);
  ASSERT_TRUE(key);
  EXPECT_EQ(key_from(payload_of(*key)), 0x1C0D);
}

TEST_F(ServerFixture, AFloodOfDrawingWhileKeysAreTypedLosesNoKey) {
  Program program = connect_pair();
  std::string typed;
  const Bytes line = frame_of(Teletype{Bytes(kMaxTeletype, 'x')});
  for (int round = 0; round < 60; ++round) {
    program.send_bytes(line);  // its answers are read later, as a program that pipelines does
    const char c = static_cast<char>('a' + round % 26);
    typed += c;
    router->typed(bytes(std::string(1, c)), Clock::now());
    pump(1ms);
  }
  for (int round = 0; round < 60; ++round) ASSERT_TRUE(reply(program));
  std::string read;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    program.send(KeyRead{});
    auto key = reply(program);
    ASSERT_TRUE(key);
    read += static_cast<char>(key_from(payload_of(*key)) & 0xFF);
  }
  EXPECT_EQ(read, typed);
}

TEST_F(ServerFixture, ChildProcessesGetTheKeyboardAndGiveItBack) {
  Program parent = connect_pair();
  EXPECT_EQ(router->owner(), KeyRouter::Owner::kSuite);
  parent.send(ChildStarting{});
  ASSERT_TRUE(reply(parent));
  EXPECT_EQ(router->owner(), KeyRouter::Owner::kUndecided);
  router->typed(bytes("k"), Clock::now());
  Program child = connect_pair();  // a program of the suite: the key typed meanwhile is its
  EXPECT_EQ(router->owner(), KeyRouter::Owner::kSuite);
  child.send(KeyRead{});
  auto key = reply(child);
  ASSERT_TRUE(key);
  EXPECT_EQ(key_from(payload_of(*key)), 0x256B);
  child.close_now();
  pump(20ms, [&] { return server->sessions() == 1; });
  EXPECT_EQ(router->owner(), KeyRouter::Owner::kUndecided);
  parent.send(ChildEnded{});
  ASSERT_TRUE(reply(parent));
  EXPECT_EQ(router->owner(), KeyRouter::Owner::kSuite);
  EXPECT_TRUE(terminal_output.empty());
}

// BREAK and VERIFY are the machine's: a program that sets them leaves them set for the next.
TEST_F(ServerFixture, TheMachineFlagsOutliveTheProgramThatSetThem) {
  Program first = connect_pair();
  first.send(GetMachineFlags{});
  auto flags = reply(first);
  ASSERT_TRUE(flags);
  EXPECT_EQ(payload_of(*flags)[0], 0) << "off, as on a machine just booted";
  first.send(SetMachineFlags{machine_flag::kBreak, machine_flag::kBreak});
  flags = reply(first);
  ASSERT_TRUE(flags);
  EXPECT_EQ(payload_of(*flags)[0], machine_flag::kBreak);
  first.close_now();
  pump(20ms, [&] { return server->sessions() == 0; });

  Program next = connect_pair();
  const std::pair<SetMachineFlags, std::uint8_t> steps[] = {
      {{machine_flag::kVerify, machine_flag::kVerify}, machine_flag::kAll},  // BREAK stays
      {{machine_flag::kBreak, 0}, machine_flag::kVerify},                    // VERIFY stays
      {{machine_flag::kAll, machine_flag::kBreak}, machine_flag::kBreak},
      {{0, machine_flag::kVerify}, machine_flag::kBreak},  // a value outside the mask does nothing
  };
  for (const auto& [set, then] : steps) {
    next.send(set);
    flags = reply(next);
    ASSERT_TRUE(flags);
    EXPECT_EQ(payload_of(*flags)[0], then);
  }
  next.send(GetMachineFlags{});
  flags = reply(next);
  ASSERT_TRUE(flags);
  EXPECT_EQ(payload_of(*flags)[0], machine_flag::kBreak);
}

TEST_F(ServerFixture, AProgramThatNeverReadsItsAnswersCostsTheHostItsBoundsAlone) {
  Program program = connect_pair();
  // Screens of 4 KB asked for and never read: the socket's buffers fill, then the host's.
  const Bytes ask = frame_of(ReadScreen{});
  Bytes many;
  for (int i = 0; i < 64; ++i) many.insert(many.end(), ask.begin(), ask.end());
  fcntl(program.fd, F_SETFL, O_NONBLOCK);
  for (int round = 0; round < 400; ++round) {
    (void)write(program.fd, many.data(), many.size());
    pump(1ms);
  }
  ASSERT_EQ(server->sessions(), 1u);
  const std::size_t most = 2 * (BiosServer::kMaxInput + BiosServer::kMaxOutput + kMaxFrame);
  EXPECT_LE(server->buffered(1), most);
  EXPECT_GT(server->buffered(1), 0u);
}

TEST_F(ServerFixture, OneConnectionPastTheLimitIsClosedAtOnce) {
  const std::string path = server->socket_path();
  const auto dial = [&] {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    return fd;
  };
  std::vector<int> held;
  for (std::size_t i = 0; i < BiosServer::kMaxSessions; ++i) {
    held.push_back(dial());
    pump(20ms, [&] { return server->sessions() == held.size(); });
  }
  ASSERT_EQ(server->sessions(), BiosServer::kMaxSessions);
  const int one_more = dial();
  std::uint8_t byte = 0;
  ssize_t got = -1;
  pump(2s, [&] {
    got = recv(one_more, &byte, 1, MSG_DONTWAIT);
    return got == 0;
  });
  EXPECT_EQ(got, 0) << "the connection past the limit was not closed";
  EXPECT_EQ(server->sessions(), BiosServer::kMaxSessions);
  // One that leaves makes room for the next.
  close(held.back());
  held.pop_back();
  pump(200ms, [&] { return server->sessions() < BiosServer::kMaxSessions; });
  held.push_back(dial());
  pump(2s, [&] { return server->sessions() == BiosServer::kMaxSessions; });
  EXPECT_EQ(server->sessions(), BiosServer::kMaxSessions);
  close(one_more);
  for (const int fd : held) close(fd);
}

TEST_F(ServerFixture, NoDescriptorForAConnectionBacksOffInsteadOfSpinning) {
  Program served = connect_pair();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  server->socket_path().copy(address.sun_path, sizeof address.sun_path - 1);
  // The sanitizers' check of a virtual call looks at each kind of watch once, with descriptors
  // of its own: every kind is called while descriptors are still free (a connection accepted
  // and closed, a request served), so the check has nothing left to open when none are.
  {
    const int primer = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(primer, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    pump(1s, [&] { return server->sessions() == 2; });
    close(primer);
    pump(1s, [&] { return server->sessions() == 1; });
    served.send(GetCursor{});
    ASSERT_TRUE(reply(served, 100ms));
  }
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const int waiting = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(waiting, 0);
  const int null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(null, 0);
  std::vector<int> fillers{null};
  for (int fd; (fd = dup(null)) >= 0;) fillers.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  ASSERT_EQ(connect(waiting, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

  // The host's rounds over half a second, each waiting as the host's loop waits.
  int rounds = 0;
  const Clock::time_point end = Clock::now() + 500ms;
  while (Clock::now() < end) {
    std::optional<std::chrono::milliseconds> timeout = 500ms;
    if (auto deadline = server->next_deadline()) {
      timeout = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()), 0ms, *timeout);
    }
    loop.run_once(timeout);
    server->on_time(Clock::now());
    ++rounds;
    // The program already connected is served meanwhile.
    if (rounds == 2) served.send(GetCursor{});
  }
  EXPECT_TRUE(server->accept_paused() || rounds < 20);
  EXPECT_LT(rounds, 20) << "the loop spun on the waiting connection";
  EXPECT_EQ(server->sessions(), 1u);
  EXPECT_TRUE(reply(served, 100ms));

  // A descriptor comes free: the waiting connection is taken at the next try.
  for (const int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  pump(1s, [&] { return server->sessions() == 2; });
  EXPECT_EQ(server->sessions(), 2u);
  close(waiting);
}

TEST(BiosListener, RemovesTheFoldersOfHostsThatNoLongerRun) {
  std::string parent = (std::filesystem::temp_directory_path() / "stale-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(parent.data()), nullptr);
  const auto make_folder = [&](const std::string& name, bool with_lock) {
    const std::string folder = parent + "/" + name;
    EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(close(open((folder + "/bios").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    if (with_lock) {
      EXPECT_EQ(close(open((folder + "/lock").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    }
    return folder;
  };
  const auto exists = [](const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
  };
  // A host killed outright: its lock is free.
  const std::string stale = make_folder("dosdeck-a1B2c3", true);
  // A live host's: its lock is held.
  const std::string live = make_folder("dosdeck-d4E5f6", true);
  const int live_lock = open((live + "/lock").c_str(), O_RDWR);
  ASSERT_EQ(flock(live_lock, LOCK_EX | LOCK_NB), 0);
  // Not of the host's naming, or being made (no lock yet), or holding more than the host puts.
  const std::string other = make_folder("dosdeck-notours", true);
  const std::string unlocked = make_folder("dosdeck-g7H8i9", false);
  const std::string fuller = make_folder("dosdeck-j0K1l2", true);
  EXPECT_EQ(close(open((fuller + "/notes").c_str(), O_CREAT | O_WRONLY, 0600)), 0);
  // Open to others: not one the host made.
  const std::string open_one = make_folder("dosdeck-m3N4o5", true);
  chmod(open_one.c_str(), 0755);

  const char* saved_tmpdir = std::getenv("TMPDIR");
  const char* saved_runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string kept_tmpdir = saved_tmpdir ? saved_tmpdir : "";
  const std::string kept_runtime = saved_runtime ? saved_runtime : "";
  setenv("TMPDIR", parent.c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  std::string own;
  {
    // A host's start sweeps the place it makes its own folder in.
    BiosListener listener;
    own = listener.path().substr(0, listener.path().rfind('/'));
    EXPECT_EQ(own.substr(0, parent.size()), parent);
    EXPECT_TRUE(exists(own + "/lock"));
    EXPECT_FALSE(exists(stale));
    EXPECT_TRUE(exists(live));
    EXPECT_TRUE(exists(other));
    EXPECT_TRUE(exists(unlocked));
    EXPECT_TRUE(exists(fuller + "/lock"));
    EXPECT_TRUE(exists(open_one));
    // A live host's folder survives another's sweep.
    EXPECT_EQ(remove_stale_folders(parent), 0u);
    EXPECT_TRUE(exists(own));
  }
  EXPECT_FALSE(exists(own));
  saved_tmpdir ? setenv("TMPDIR", kept_tmpdir.c_str(), 1) : unsetenv("TMPDIR");
  if (saved_runtime) setenv("XDG_RUNTIME_DIR", kept_runtime.c_str(), 1);
  // Once its host has gone, the live one is stale too.
  close(live_lock);
  EXPECT_EQ(remove_stale_folders(parent), 1u);
  EXPECT_FALSE(exists(live));
  std::filesystem::remove_all(parent);
}

TEST(BiosListener, ListensInAFolderOfTheUsersOwnAndRemovesIt) {
  std::string folder;
  std::string path;
  {
    BiosListener listener;
    path = listener.path();
    folder = path.substr(0, path.rfind('/'));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());

    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    auto accepted = listener.accept_one();
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->peer.pid, getpid());
    close(accepted->fd);
    close(fd);
  }
  struct stat st {};
  EXPECT_NE(stat(path.c_str(), &st), 0);
  EXPECT_NE(stat(folder.c_str(), &st), 0);
}

TEST(BiosListener, RefusesAPeerOfAnotherUser) {
  if (getuid() != 0) GTEST_SKIP() << "running as another user needs root";
  BiosListener listener;
  const std::string path = listener.path();
  // Open the folder and the socket to everyone: the uid check alone has to keep the peer out.
  chmod(path.substr(0, path.rfind('/')).c_str(), 0755);
  chmod(path.c_str(), 0777);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) _exit(3);
    std::uint8_t byte;
    // The host closes the connection without a word.
    _exit(read(fd, &byte, 1) == 0 ? 0 : 4);
  }
  std::optional<BiosListener::Accepted> accepted;
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 500 && !ended; ++i) {
    if (auto one = listener.accept_one()) accepted = one;
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended);
  EXPECT_FALSE(accepted);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace console
