#include "base/init_tavrel.h"

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <new>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/build_data.h"
#include "base/change_root_and_user.h"
#include "base/commandlineflags.h"
#include "base/commandlineflags_access.h"
#include "base/commandlineflags_argv.h"
#include "base/commandlineflags_reporting.h"
#include "base/debug_writers.h"
#include "base/debugger.h"
#include "base/demangle.h"
#include "base/eventbuf.h"
#include "base/failure_signal_handler.h"
#include "base/heap_checker.h"
#include "base/lock_executable_pages.h"
#include "base/integral_types.h"
#include "base/log_files.h"
#include "base/logger.h"
#include "base/logging.h"
#include "base/mutex.h"
#include "base/once.h"
#include "base/process_facts.h"
#include "base/process_state.h"
#include "base/raw_logging.h"
#include "base/signal_handler_switch.h"
#include "base/spinlock.h"
#include "base/stack_dump.h"
#include "base/syslog_on_start.h"
#include "base/tavrel_initializer.h"
#include "base/vlog_is_on.h"
#include "base/walltime.h"
#include "unwind_support/stack_bounds.h"

DEFINE_string(
    uid, "nobody",
    "If root, switch to this user id (or empty-string not to switch)");
DEFINE_string(gid, "=uid",
              "If root, switch to this group id (matches --uid unless "
              "overridden)");
DEFINE_string(chroot, "",
              "If root, chroot to this directory.  If \"env\", use (and erase) "
              "env var $CHROOT instead.");
DEFINE_int32(preallocate_bytes, 0,
             "Bytes to preallocate at program startup and then deallocate "
             "(work around for malloc bug)");
DEFINE_int32(nice_priority_level, 0, "Nice priority level of the program");
DEFINE_int32(event_buffer_size, 0, "Size of the event buffer to allocate");
DEFINE_string(mlock_style, "",
              "This flag determines how memory will be locked:\n"
              " 'none' means no memory will be locked.\n"
              " 'startup' means the memory in use at startup will be locked.\n"
              " 'all' means current and all future memory will be locked.\n"
              " 'executable' means to lock executable pages at startup.\n"
              "The empty default will take a hint regarding the mlock style "
              "from the environment var TAVREL_MLOCK_HINT set by the vosklet "
              "for latency sensitive jobs at production priority.");
DEFINE_bool(silent_init, false, "No log message on initialization");
DEFINE_string(data_version, "", "Data version of the server");
DEFINE_int32(temp_bad_calls_before_init_tavrel_returns_action, 3,
             "behaviour on an illegal call before InitTavrel() returns.  "
             "0=ignore; 1=INFO log; 2=ERROR log; 3=FATAL.  This flag may be "
             "removed at will, and the behaviour will be FATAL.  Please do not "
             "count on the flag continuing to exist; instead fix your code not "
             "to make illegal calls before InitTavrel() returns.");
DEFINE_int32(temp_grandfathered_bad_calls_before_init_tavrel_returns_action, -1,
             "behaviour on an illegal, but temporarily permitted calls before "
             "InitTavrel() returns.  -1 is default for the whitelist entry.  "
             "0=ignore; 1=INFO log; 2=ERROR log; 3=FATAL.  This flag may be "
             "removed at will, and the behaviour will be FATAL.  Please do not "
             "count on the flag continuing to exist; instead fix your code not "
             "to make illegal calls before InitTavrel() returns.");

namespace {

enum InitTavrelState { BEFORE_INIT_TAVREL = 0, RUNNING = 1, DONE = 2 };

// Guards init_tavrel_state, the main-started and main-finished marks and
// the two end-of-start-up hooks. Usable before static initialisation.
SpinLock global_lock(base::LINKER_INITIALIZED);
int init_tavrel_state = BEFORE_INIT_TAVREL;     // guarded by global_lock
bool main_has_started = false;                  // guarded by global_lock
bool main_has_finished = false;                 // guarded by global_lock
void (*vosklet_lib_phantom_init)() = nullptr;   // guarded by global_lock
void (*unified_logging_sink_init)() = nullptr;  // guarded by global_lock

// A mark set once: release store, acquire loads.
class DoneFlag {
 public:
  void MarkDone() { word_.store(1, std::memory_order_release); }
  bool Done() const { return word_.load(std::memory_order_acquire) != 0; }

 private:
  std::atomic<int32> word_{0};
};
DoneFlag flags_parsed;

// Written once during start-up, before other threads read them.
char g_start_time[64];
const char kNeedInitTavrel[] = "<Need to call InitTavrel()>";
std::string* g_kernel_version_string = nullptr;
KernelVersion g_kernel_version = {-1, -1, -1, -1, 0};

// True only while start-up requires the two marker initializers.
bool doing_command_line_flags_parsing = false;
bool after_command_line_flags_parsing = false;

std::terminate_handler old_terminate_handler = nullptr;

// A grandfathered early caller: a module initializer or a function whose
// early use of a guarded library is reported at action instead of the
// default, once.
struct WhitelistedItem {
  const char* name;
  int8 action;    // 0 ignore, 1 INFO, 2 ERROR, 3 FATAL
  bool reported;  // guarded by whitelist_mu
};

// The module initializers grandfathered for "RPC" and "Plenth", in
// ascending byte order.
WhitelistedItem initializerWhitelistForRpcOrPlenth[] = {
    {"fault_injector_rpc2", 2, false},
    {"rpc_abstract_load_balancer_monitor", 2, false},
    {"telvaz_collect", 2, false},
};

// The module initializers grandfathered for the other callers, sorted once
// on first use (sort_whitelist_once).
WhitelistedItem initializerWhitelist[] = {
    {"file", 2, false},
    {"localfile", 2, false},
    {"file_base_operation_error_space", 2, false},
    {"sorted_disk_rec_vector", 2, false},
    {"local_low_level_availability_cache", 2, false},
    {"util_os_core_image_info_initializer", 2, false},
    {"util_task_posixerrorspace", 2, false},
    {"logging", 0, false},
    {"log_streamer", 2, false},
    {"threadlogger", 0, false},
    {"profile_main", 0, false},
    {"profiler", 2, false},
    {"resource", 2, false},
    {"cpuid", 2, false},
    {"cpulocal", 2, false},
    {"malloc_memory_release_thread", 2, false},
    {"annotation_map", 2, false},
    {"htmltagtype", 2, false},
    {"http_label_acl_init", 2, false},
    {"label_acl_labels_creation", 2, false},
    {"net_http_standard_handlers", 2, false},
    {"tag_info", 2, false},
    {"ravlin", 2, false},
    {"tracez", 2, false},
    {"trace_params", 2, false},
    {"trace_log_file_init", 2, false},
    {"tracerecord_binarylogger", 2, false},
    {"telvaz_build", 2, false},
    {"telvaz_collect", 2, false},
    {"telvaz_constants", 2, false},
    {"telvaz_mallocz_metrics", 2, false},
    {"telvaz_self", 2, false},
    {"telvaz_servlet", 2, false},
    {"vosklettelvaz", 2, false},
    {"fault_injector_rpc2", 2, false},
    {"rpc_abstract_load_balancer_monitor", 2, false},
    {"aes_encryptor", 2, false},
    {"handshaker_monitoring_telvaz_init", 2, false},
    {"handshaker_securewrapper_client", 2, false},
    {"v3_zeph_restrictions", 2, false},
    {"zephcookie", 2, false},
    {"zeph_securewrapper_factory", 2, false},
    {"zeph2_securewrapper_factory", 2, false},
    {"zeph2_securewrapper_gcm_factory", 2, false},
    {"zeph2_securewrapper_crypto_factory_aes128ctrvmac64", 2, false},
    {"zeph2_securewrapper_crypto_factory_aes128gcm", 2, false},
    {"zeph2_securewrapper_crypto_factory_aes128vcm", 2, false},
    {"lockwarden_aes_cbc_key", 2, false},
    {"lockwarden_aes_ctr_hmac_key", 2, false},
    {"lockwarden_aes_ctr_siv_key", 2, false},
    {"lockwarden_aes_eax_key", 2, false},
    {"lockwarden_aes_gcm_key", 2, false},
    {"lockwarden_aes_legacy_key", 2, false},
    {"lockwarden_aes_tet_key", 2, false},
    {"lockwarden_dsa_key", 2, false},
    {"lockwarden_ecb_key", 2, false},
    {"lockwarden_ecdsa_signing_key", 2, false},
    {"lockwarden_ecdsa_verifying_key", 2, false},
    {"lockwarden_ecies_crypting_key", 2, false},
    {"lockwarden_ecies_encrypting_key", 2, false},
    {"lockwarden_hmac_key", 2, false},
    {"lockwarden_hmac_prf_key", 2, false},
    {"lockwarden_hybrid_rsa_crypting_key", 2, false},
    {"lockwarden_hybrid_rsa_encrypting_key", 2, false},
    {"lockwarden_mock_key", 2, false},
    {"lockwarden_rsa_crypt_key", 2, false},
    {"lockwarden_rsa_sign_key", 2, false},
    {"lockwarden_stream_key", 2, false},
    {"lockwarden_weak_symmetric_key", 2, false},
    {"lockwarden_wrap_key", 2, false},
};
static_assert(sizeof initializerWhitelist / sizeof initializerWhitelist[0] ==
              70);

// Functions grandfathered when they are on the stack, searched in order.
WhitelistedItem funcWhitelist[] = {
    {"ReadFromFlagsFile", 2, false},
    {"LogDestination::CreateLogFile", 2, false},
    {"HeapLeakChecker::DoMainHeapCheck", 2, false},
    {"HeapProfileTable::DumpFilteredProfile", 2, false},
    {"CpuProfiler::Start", 2, false},
    {"ElfReader::ElfReader", 2, false},
    {"util::SymbolMap::Init", 2, false},
    {"ProcMapsIterator::Init", 2, false},
    {"base::LoadTimeZone", 2, false},
    {"InitCPUIDInfo", 2, false},
    {"security::Lockwarden::Lockwarden", 2, false},
};

Mutex whitelist_mu(base::LINKER_INITIALIZED);
TavrelOnceType sort_whitelist_once;

// The calling thread's stack as text, without this function's frame.
std::string CurrentStackTraceText() {
  std::string text;
  DumpStackTrace(1, DebugWriteToString, &text);
  return text;
}

bool WhitelistedItemLt(const WhitelistedItem& a, const WhitelistedItem& b) {
  return strcmp(a.name, b.name) < 0;
}

void SortWhitelist() {
  std::sort(std::begin(initializerWhitelist), std::end(initializerWhitelist),
            WhitelistedItemLt);
}

template <size_t N>
WhitelistedItem* FindInSortedList(WhitelistedItem (&list)[N],
                                  const std::string& name) {
  const WhitelistedItem key = {name.c_str(), 0, false};
  WhitelistedItem* it = std::lower_bound(std::begin(list), std::end(list), key,
                                         WhitelistedItemLt);
  if (it != std::end(list) && name == it->name) return it;
  return nullptr;
}

WhitelistedItem* FindWhiteListedItem(const char* caller,
                                     const std::set<std::string>& running) {
  TavrelOnceInit(&sort_whitelist_once, &SortWhitelist);
  const bool short_list =
      strcmp(caller, "RPC") == 0 || strcmp(caller, "Plenth") == 0;
  WhitelistedItem* found = nullptr;
  for (const std::string& name : running) {
    WhitelistedItem* item =
        short_list ? FindInSortedList(initializerWhitelistForRpcOrPlenth, name)
                   : FindInSortedList(initializerWhitelist, name);
    if (item != nullptr) found = item;
  }
  if (found != nullptr || short_list) return found;
  const std::string stack = CurrentStackTraceText();
  for (WhitelistedItem& item : funcWhitelist) {
    if (stack.find(item.name) != std::string::npos) return &item;
  }
  return nullptr;
}

void SetMainHasStarted() {
  SpinLockHolder lock(&global_lock);
  main_has_started = true;
}

void SetMainHasFinished() {
  SpinLockHolder lock(&global_lock);
  main_has_finished = true;
}

// The marker initializers: other modules declare that they run before flag
// parsing (before command_line_flags_parsing) or right after it.
void CheckDoingCommandLineFlagsParsing() {
  CHECK(doing_command_line_flags_parsing)
      << "Can't call REQUIRE_MODULE_INITIALIZED(command_line_flags_parsing): "
         "InitTavrel does it for you.";
}

void CheckAfterCommandLineFlagsParsing() {
  CHECK(after_command_line_flags_parsing)
      << "Can't call REQUIRE_MODULE_INITIALIZED(command_line_flags_parsed): "
         "InitTavrel does it for you.";
}

void ReadKernelVersion() {
  const int kBufferSize = 1024;
  char buffer[kBufferSize];
  FILE* fp = fopen("/proc/version", "re");
  PCHECK(fp != NULL);
  PCHECK(fgets(buffer, kBufferSize, fp) != NULL);
  fclose(fp);
  g_kernel_version_string = new std::string(buffer);
  if (!ParseKernelVersionString(buffer, &g_kernel_version)) {
    g_kernel_version.major = -1;
    LOG(ERROR) << "Cannot parse /proc/version: " << buffer;
  }
  if (!FLAGS_silent_init) LOG(INFO) << buffer;
}

void SetNiceLevel() {
  if (FLAGS_nice_priority_level == 0) return;
  errno = 0;
  if (nice(FLAGS_nice_priority_level) == -1 && errno != 0) {
    LOG(FATAL) << "Error : " << strerror(errno) << "\n"
               << "Could not change the nice priority level by "
               << FLAGS_nice_priority_level;
  }
  if (!FLAGS_silent_init) {
    LOG(INFO) << "Changed the nice priority level by "
              << FLAGS_nice_priority_level;
  }
}

void LockMemory() {
  if (FLAGS_mlock_style.empty()) {
    const char* hint = getenv("TAVREL_MLOCK_HINT");
    if (hint != nullptr && hint[0] != '\0') FLAGS_mlock_style = hint;
  }
  if (!base::internal::IsValidMlockStyle(FLAGS_mlock_style)) {
    LOG(ERROR) << "invalid mlock_style value: must be '', 'none', 'startup', "
                  "'all' or 'executable', not: '"
               << FLAGS_mlock_style << "'";
    FLAGS_mlock_style.clear();
  }
  const std::string& style = FLAGS_mlock_style;
  int flags = 0;
  if (style == "startup") {
    flags = MCL_CURRENT;
  } else if (style == "all") {
    flags = MCL_CURRENT | MCL_FUTURE;
  }
  if (style == "executable") base::LockExecutablePages(nullptr);
  if (flags != 0 && mlockall(flags) != 0) {
    PLOG(ERROR) << "mlockall() failed";
  }
}

void LogStartupReport() {
  LOG(INFO) << "Command line arguments:";
  const std::vector<std::string>& args = GetArgvs();
  for (size_t i = 0; i < args.size(); ++i) {
    LOG(INFO) << "argv[" << i << "]: '" << args[i] << "'";
  }
  LOG(INFO) << "Process id " << getpid();
  std::string cwd;
  if (!GetCurrentDirectory(&cwd)) LOG(ERROR) << "Failed getcwd:" << strerror(errno);
  LOG(INFO) << "Current working directory " << cwd;
  LOG(INFO) << BuildData::Timestamp();
  LOG(INFO) << " at " << BuildData::BuildInfo();
  LOG(INFO) << " as " << BuildData::TargetName();
  LOG(INFO) << " for " << BuildData::TargetPlatform();
  if (BuildData::ClientInfo() != nullptr) {
    LOG(INFO) << " from " << BuildData::ClientInfo();
  }
  if (BuildData::BuildLabel() != nullptr) {
    LOG(INFO) << "Build label: " << BuildData::BuildLabel();
  }
  LOG(INFO) << "Build tool: " << BuildData::BuildTool();
  LOG(INFO) << "Build target: " << BuildData::BuildTarget();
  if (BuildData::UnstrippedLocation() != nullptr) {
    LOG(INFO) << "Unstripped binary at " << BuildData::UnstrippedLocation();
  }
  LOG(WARNING) << "DEBUG BINARY -- Performance may suffer";
}

// Blocks the real-time signals and SIGIO of the select server in this
// thread, so that threads created later inherit the mask.
void BlockSelectServerSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) {
    if (ShouldInstallDefaultSignalHandler("rtselectserver", sig)) sigaddset(&set, sig);
  }
  if (ShouldInstallDefaultSignalHandler("rtselectserver", SIGIO)) sigaddset(&set, SIGIO);
  const int error = pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (error != 0) {
    errno = error;
    PLOG(FATAL) << "pthread_sigmask";
  }
}

void Preallocate() {
  const int64 wanted = FLAGS_preallocate_bytes;
  std::vector<char*> chunks;
  for (int64 total = 0; total < wanted;) {
    const int64 chunk = std::min<int64>(33554432, wanted - total);
    char* block = new (std::nothrow) char[chunk];
    total += chunk;
    if (block != nullptr) chunks.push_back(block);
    if (FLAGS_silent_init) continue;
    if (block != nullptr) {
      LOG(INFO) << "Preallocated " << chunk << ", total of " << total;
    } else {
      LOG(INFO) << "Could not preallocate at " << chunk << ", total of "
                << total;
    }
  }
  for (char* block : chunks) delete[] block;
}

}  // namespace

REGISTER_MODULE_INITIALIZER(command_line_flags_parsing,
                            CheckDoingCommandLineFlagsParsing());
REGISTER_MODULE_INITIALIZER(command_line_flags_parsed,
                            CheckAfterCommandLineFlagsParsing());

// Outside the anonymous namespace: REQUIRE_MODULE_INITIALIZED declares the
// initializer objects in the enclosing namespace.
static void RealInitTavrel(const char* usage, int* argc, char*** argv,
                           bool remove_flags, bool change_root_and_user) {
  libunwind_init_main_stack_limits();
  SetMainHasStarted();
  int previous_init_tavrel_state;
  {
    SpinLockHolder lock(&global_lock);
    previous_init_tavrel_state = init_tavrel_state;
    init_tavrel_state = RUNNING;
  }
  CHECK(previous_init_tavrel_state == BEFORE_INIT_TAVREL);
  // Lets stdio set up stderr now; what it allocates is never a leak.
  {
    HeapLeakChecker::Disabler disabler;
    fputs("", stderr);
  }

  if (usage != nullptr && usage[0] != '\0') SetUsageMessage(usage);

  InitMainThreadID();
  WallTime_Init();
  time_t now = time(nullptr);
  char* start_time = g_start_time;
  CHECK(start_time == ctime_r(&now, start_time));
  const int len = static_cast<int>(strlen(start_time)) - 1;
  CHECK(len >= 0);
  start_time[len] = '\0';

  const char* test_tmpdir = getenv("TEST_TMPDIR");
  if (test_tmpdir != nullptr && test_tmpdir[0] != '\0') {
    SetCommandLineOption("datadir", test_tmpdir);
  }
  base::StartUpWallTimer();

  doing_command_line_flags_parsing = true;
  REQUIRE_MODULE_INITIALIZED(command_line_flags_parsing);
  doing_command_line_flags_parsing = false;

  ParseCommandLineNonHelpFlags(argc, argv, remove_flags);
  flags_parsed.MarkDone();
  HandleCommandLineHelpFlags();
  InvokeDebugger("InitTavrel");

  after_command_line_flags_parsing = true;
  REQUIRE_MODULE_INITIALIZED(command_line_flags_parsed);
  after_command_line_flags_parsing = false;

  // Fixes the log directories while the flags are fresh.
  GetLoggingDirectories();
  base_raw_logging::InitRawLog();
  ReadKernelVersion();
  if (FLAGS_event_buffer_size != 0) InitEventBuffer(FLAGS_event_buffer_size);
  SetNiceLevel();
  if (change_root_and_user) ChangeRootAndUser();
  LockMemory();
  if (!FLAGS_silent_init) LogStartupReport();

  SaveCoreLimit();
  old_terminate_handler = std::set_terminate(&TavrelTerminateHandler);
  InstallSignalHandlers();
  BlockSelectServerSignals();
  Preallocate();
  FlushLogFiles(base_logging::INFO);
  TavrelInitializer::RunInitializers("module");
  MaybeSyslogOnStart();
  HeapLeakChecker::InternalInitStart();
  FLAGS_silent_init = false;
  atexit(&SetMainHasFinished);

  void (*phantom_init)();
  void (*uls_init)();
  {
    SpinLockHolder lock(&global_lock);
    init_tavrel_state = DONE;
    phantom_init = vosklet_lib_phantom_init;
    uls_init = unified_logging_sink_init;
  }
  if (phantom_init != nullptr) phantom_init();
  if (uls_init != nullptr) uls_init();
  base::process_state::ReportChange(base::process_state::kInitTavrelDone,
                                    nullptr);
}

void InitTavrel(const char* usage, int* argc, char*** argv, bool remove_flags) {
  RealInitTavrel(usage, argc, argv, remove_flags, true);
}

void InitTavrelExceptChangeRootAndUser(const char* usage, int* argc,
                                       char*** argv, bool remove_flags) {
  RealInitTavrel(usage, argc, argv, remove_flags, false);
}

bool FlagsParsed() { return flags_parsed.Done(); }

const char* GetStartTime() { return g_start_time; }

const char* GetKernelVersionString() {
  return g_kernel_version_string != nullptr ? g_kernel_version_string->c_str()
                                            : kNeedInitTavrel;
}

bool GetKernelVersion(KernelVersion* version) {
  if (g_kernel_version.major < 0) return false;
  *version = g_kernel_version;
  return true;
}

bool ParseKernelVersionString(const std::string& text, KernelVersion* version) {
  const size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  const size_t blank = text.rfind(' ', dot);
  if (blank == std::string::npos) return false;
  int major = -1, minor = -1, revision = -1;
  const int n =
      sscanf(text.c_str() + blank + 1, "%d.%d.%d", &major, &minor, &revision);
  if (n < 2) return false;
  if (n == 2) {
    if (major < 0 || minor < 0) return false;
    revision = 0;
  } else if (n == 3) {
    if (major < 0 || minor < 0 || revision < 0) return false;
  } else {
    LOG(FATAL) << "unexpected parse result ";
  }
  version->major = major;
  version->minor = minor;
  version->revision = revision;

  const size_t hash = text.find('#', blank);
  if (hash == std::string::npos) return true;
  const char* patch_text = text.c_str() + hash + 1;
  if (strncmp(patch_text, "DEV", 3) == 0 || strncmp(patch_text, "gg", 2) == 0) {
    version->patch = 0;
    return true;
  }
  int patch, sub_patch;
  if (sscanf(patch_text, "%d.%d", &patch, &sub_patch) == 2) {
    version->patch = patch;
    version->sub_patch = sub_patch;
    return true;
  }
  version->sub_patch = 0;
  if (sscanf(patch_text, "%d", &patch) == 1) {
    version->patch = patch;
    return true;
  }
  LOG(ERROR) << "Unknown kernel patch version " << patch_text;
  return false;
}

void AssertMainHasStarted() {
  bool started;
  {
    SpinLockHolder lock(&global_lock);
    started = main_has_started;
  }
  CHECK(started) << "main() has not started yet";
}

bool DebugOnlyMainHasNotFinished() {
  SpinLockHolder lock(&global_lock);
  return !main_has_finished;
}

void CheckInitTavrelIsDone(const char* caller) {
  {
    SpinLockHolder lock(&global_lock);
    if (init_tavrel_state == DONE) return;
  }
  if (FLAGS_temp_bad_calls_before_init_tavrel_returns_action == 0 &&
      FLAGS_temp_grandfathered_bad_calls_before_init_tavrel_returns_action ==
          0) {
    return;
  }
  std::set<std::string> running;
  TavrelInitializer::GetModuleRunning(&running);
  WhitelistedItem* entry = FindWhiteListedItem(caller, running);
  int action = FLAGS_temp_bad_calls_before_init_tavrel_returns_action;
  if (entry != nullptr) {
    {
      MutexLock lock(&whitelist_mu);
      action =
          entry->reported
              ? 0
              : FLAGS_temp_grandfathered_bad_calls_before_init_tavrel_returns_action;
      entry->reported = true;
    }
    if (action == -1) action = entry->action;
  }
  if (action == 0) return;
  const int severity = action == 1   ? base_logging::INFO
                       : action == 2 ? base_logging::ERROR
                                     : base_logging::FATAL;
  std::string running_names;
  for (const std::string& name : running) {
    if (!running_names.empty()) running_names += ' ';
    running_names += name;
  }
  ::base_logging::LogMessage(__FILE__, __LINE__,
                             base_logging::NormalizeSeverity(severity))
          .stream()
      << caller << ": InitTavrel() has not finished yet.  "
      << "Libraries that read files, make RPCs or load keys must wait until "
         "InitTavrel() has returned (see base/init_tavrel.h).  "
      << "Initializers running: { " << running_names << " }   "
      << (entry != nullptr ? std::string("grandfathered: ") + entry->name + "  "
                           : std::string())
      << CurrentStackTraceText();
}

void AssertInitTavrelIsDone() {
  bool done;
  {
    SpinLockHolder lock(&global_lock);
    done = init_tavrel_state == DONE;
  }
  CHECK(done) << "InitTavrel() has not executed yet.  "
              << CurrentStackTraceText();
}

int InitTavrelFindWhitelistEntryForTest(const char* caller,
                                        const char* module) {
  std::set<std::string> running;
  running.insert(module);
  const WhitelistedItem* entry = FindWhiteListedItem(caller, running);
  return entry != nullptr ? static_cast<uint8>(entry->action) : -1;
}

void VoskletLibPhantomDetectionInit::Set(void (*initializer)()) {
  CHECK(initializer != nullptr) << "'initializer' Must be non NULL";
  void (*previous_phantom_init)();
  {
    SpinLockHolder lock(&global_lock);
    previous_phantom_init = vosklet_lib_phantom_init;
    if (previous_phantom_init == nullptr)
      vosklet_lib_phantom_init = initializer;
  }
  CHECK(previous_phantom_init == NULL)
      << "VoskletLibPhantomDetectionInit::Set() called twice.";
}

void UnifiedLoggingSinkInitializer::Set(void (*initializer)()) {
  CHECK(initializer != nullptr) << "'initializer' Must be non NULL";
  void (*previous_uls_init)();
  {
    SpinLockHolder lock(&global_lock);
    previous_uls_init = unified_logging_sink_init;
    if (previous_uls_init == nullptr) unified_logging_sink_init = initializer;
  }
  CHECK(previous_uls_init == NULL)
      << "UnifiedLoggingSinkInitializer::Set() called twice.";
}

namespace base {
namespace internal {

bool IsValidMlockStyle(const std::string& style) {
  return style.empty() || style == "all" || style == "executable" ||
         style == "none" || style == "startup";
}

}  // namespace internal
}  // namespace base

void TavrelTerminateHandler() {
  DebugWriteToStderr("Unhandled exception:\n", nullptr);
  DumpStackTrace(0, DebugWriteToStderr, nullptr);
  suppress_sigabort_trace = true;
  if (old_terminate_handler != nullptr) old_terminate_handler();
  abort();
}

extern "C" void __cxa_pure_virtual(void* object) {
  static const char kWhy[] =
      "only a complete object may run its own virtual methods (see "
      "base/init_tavrel.cc)";
  if (object == nullptr) throw std::bad_typeid();
  const std::type_info* type =
      (*static_cast<const std::type_info* const* const*>(object))[-1];
  const char* mangled = type != nullptr ? type->name() : nullptr;
  if (mangled == nullptr) {
    LOG(FATAL) << "C++ pure virtual method invoked in "
                  "constructor/destructor; "
               << kWhy;
  }
  // A type's name is its mangled form without the "_Z" of a symbol.
  char symbol[256];
  snprintf(symbol, sizeof symbol, "_Z%s", mangled);
  char name[128];
  if (!Demangle(symbol, name, sizeof name)) snprintf(name, sizeof name, "%s", mangled);
  LOG(FATAL) << "C++ pure virtual method on class " << name
             << " invoked in constructor/destructor; " << kWhy;
}
