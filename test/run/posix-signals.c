// Signals from raise, abort and kill of the program's own process: actions set by sigaction, sets of signals, a blocked
// signal that waits until it is unblocked or until sigsuspend lets it in. Each handler logs to a file, which is read
// back at the end.
#include <errno.h>
#include <setjmp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

// Sends signals to its own process and records the effects in two places: show prints call results
// to standard output, while the handlers write to journal, a temporary file. The steps share the
// process's signal actions and mask, so main's order matters; masks, for one, relies on a handler
// that actions installed. At the end abort runs on_abort, which copies the journal to standard
// output and exits with status 3.
static FILE* journal;

static void show(const char* what, long result) {
  printf("%s: %ld", what, result);
  if (result < 0) printf(" (%s)", strerror(errno));
  putchar('\n');
  errno = 0;
}

static void plain(int number) { fprintf(journal, "plain handler for %d\n", number); }

static void informed(int number, siginfo_t* information, void* context) {
  (void)context;
  // Codes of 0 or below mark signals sent by a process, as by kill or raise; those the kernel
  // generates carry positive codes.
  fprintf(journal, "informed handler for %d: signal %d, sent by itself %d\n", number, information->si_signo,
          information->si_code <= 0);
}

static const char* sender(const siginfo_t* information) {
  return information->si_code == SI_USER ? "kill" : information->si_code == SI_TKILL ? "raise" : "another";
}

static void coded(int number, siginfo_t* information, void* context) {
  (void)context;
  fprintf(journal, "handler for %d, sent by %s\n", number, sender(information));
}

// SIGUSR2 is not in the mask this handler is installed with, so its handler runs to the end before
// raise returns here.
static void nested(int number) {
  fprintf(journal, "nested handler for %d raises %d\n", number, SIGUSR2);
  raise(SIGUSR2);
}

// depth gives the indentation in the journal, and calls limits the raising: the first two calls
// raise further signals, later ones do not, which ends the chain.
static int depth, calls;

static void again(int number) {
  fprintf(journal, "%*shandler for %d begins\n", 2 * depth, "", number);
  depth++;
  if (++calls < 3) {
    raise(number);
    raise(SIGUSR2);
  }
  depth--;
  fprintf(journal, "%*shandler for %d ends\n", 2 * depth, "", number);
}

static sigjmp_buf place;

// The signal number becomes the value that sigsetjmp returns; being nonzero, it tells the jump
// from the first return of 0.
static void escape(int number) {
  fprintf(journal, "escaping from %d\n", number);
  siglongjmp(place, number);
}

// With a null set nothing is changed and the current mask is just read out.
static int is_blocked(int number) {
  sigset_t now;
  sigprocmask(SIG_BLOCK, NULL, &now);
  return sigismember(&now, number);
}

static void on_abort(int number) {
  fprintf(journal, "abort handler for %d\n", number);
  // A stream open for both needs a repositioning between writing and reading, and the copy has to
  // start at the first line.
  rewind(journal);
  for (char line[128]; fgets(line, sizeof line, journal);) fputs(line, stdout);
  fflush(stdout);
  // Leaving here ends the process with status 3; if the handler returned, abort would still kill
  // it.
  exit(3);
}

static void sets(void) {
  sigset_t set;
  show("sigemptyset", sigemptyset(&set));
  show("member of none", sigismember(&set, SIGINT));
  show("sigaddset", sigaddset(&set, SIGINT));
  show("sigaddset", sigaddset(&set, SIGTERM));
  show("member", sigismember(&set, SIGINT));
  show("sigdelset", sigdelset(&set, SIGINT));
  show("no longer", sigismember(&set, SIGINT));
  show("still", sigismember(&set, SIGTERM));
  show("sigfillset", sigfillset(&set));
  show("all", sigismember(&set, SIGUSR1) && sigismember(&set, SIGSEGV));
  // glibc keeps 32 and 33 for its threads, so sigfillset leaves them out and sigaddset refuses
  // them.
  show("a signal that the library keeps", sigismember(&set, 32));
  show("which cannot be added", sigaddset(&set, 33));
  show("signal zero", sigaddset(&set, 0));
  show("signal 65", sigismember(&set, 65));
}

static void actions(void) {
  struct sigaction action, old;
  memset(&action, 0, sizeof action);
  action.sa_handler = plain;
  sigemptyset(&action.sa_mask);
  show("sigaction", sigaction(SIGUSR1, &action, &old));
  show("was the default", old.sa_handler == SIG_DFL);
  show("raise", raise(SIGUSR1));
  show("ask only", sigaction(SIGUSR1, NULL, &old));
  show("the handler stays", old.sa_handler == plain);

  action.sa_sigaction = informed;
  // SA_RESETHAND restores the default action on delivery, so a second raise of SIGUSR2 before a
  // new sigaction would end the process.
  action.sa_flags = SA_SIGINFO | SA_RESETHAND;
  show("with information, once", sigaction(SIGUSR2, &action, NULL));
  show("raise", raise(SIGUSR2));
  sigaction(SIGUSR2, NULL, &old);
  show("reset to the default", old.sa_handler == SIG_DFL);
  show("with its flags", (old.sa_flags & (SA_SIGINFO | SA_RESETHAND)) == (SA_SIGINFO | SA_RESETHAND));

  action.sa_handler = SIG_IGN;
  // The two handler members share storage, and SA_SIGINFO says which is meant, so it must be
  // cleared before a plain handler or SIG_IGN is used.
  action.sa_flags = 0;
  sigaction(SIGUSR2, &action, NULL);
  show("ignored", raise(SIGUSR2));
  show("default that ignores", raise(SIGCHLD));
  action.sa_handler = nested;
  sigaction(SIGTERM, &action, NULL);
  action.sa_handler = plain;
  sigaction(SIGUSR2, &action, NULL);
  show("a handler that raises", raise(SIGTERM));
  // This also puts SIGTERM back to its default action.
  show("signal() gives the old handler", signal(SIGTERM, SIG_DFL) == nested);
  show("SIGKILL cannot be caught", sigaction(SIGKILL, &action, NULL));
  show("nor SIGSTOP", signal(SIGSTOP, plain) == SIG_ERR);
  show("signal 0", sigaction(0, &action, NULL));
  show("raise of no signal", raise(100));
}

// plain must still be installed for SIGUSR1; under the default action, unblocking the waiting
// signal would end the process.
static void masks(void) {
  sigset_t blocked, old, pending;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  // The kernel quietly drops SIGKILL from a mask, so the call succeeds and the check below finds
  // it unblocked.
  sigaddset(&blocked, SIGKILL);
  show("block", sigprocmask(SIG_BLOCK, &blocked, &old));
  show("nothing was blocked", sigismember(&old, SIGUSR1));
  sigprocmask(SIG_BLOCK, NULL, &old);
  show("now blocked", sigismember(&old, SIGUSR1));
  show("SIGKILL is not", sigismember(&old, SIGKILL));
  fprintf(journal, "before raise while blocked\n");
  show("raise while blocked", raise(SIGUSR1));
  fprintf(journal, "after raise while blocked\n");
  show("sigpending", sigpending(&pending));
  show("it waits", sigismember(&pending, SIGUSR1));
  show("a wrong way", sigprocmask(7, &blocked, NULL));
  // A waiting signal that becomes unblocked is delivered before sigprocmask returns, so the
  // journal has the handler's line between "after raise" and "after unblocking".
  show("unblock", sigprocmask(SIG_UNBLOCK, &blocked, NULL));
  fprintf(journal, "after unblocking\n");
  sigpending(&pending);
  show("none waits", sigismember(&pending, SIGUSR1));
}

// While a handler runs, its own signal and those of its mask wait, unless it asks for SA_NODEFER.
static void nesting(void) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = again;
  sigemptyset(&action.sa_mask);
  // Both signals wait while a handler runs, so in this round the handlers follow one another, each
  // at depth 0. Repeated raises of a waiting signal merge into one.
  sigaddset(&action.sa_mask, SIGUSR2);
  sigaction(SIGUSR1, &action, NULL);
  sigaction(SIGUSR2, &action, NULL);
  fprintf(journal, "deferred:\n");
  show("raise", raise(SIGUSR1));
  show("blocked after it", is_blocked(SIGUSR1));
  action.sa_flags = SA_NODEFER;
  sigemptyset(&action.sa_mask);
  // Without the reset the count would already be past 3 and the second round would raise nothing.
  // With SA_NODEFER and an empty mask, each raise now runs its handler inside the current one,
  // which the indentation shows.
  calls = 0;
  sigaction(SIGUSR1, &action, NULL);
  fprintf(journal, "nested:\n");
  show("raise", raise(SIGUSR1));
}

// A jump out of a handler leaves its signal blocked, unless sigsetjmp kept the mask from before.
static void jumps(void) {
  signal(SIGUSR1, escape);
  int code = sigsetjmp(place, 1);
  if (code == 0) raise(SIGUSR1);
  show("back from the handler with the mask", code);
  show("so it is unblocked", is_blocked(SIGUSR1));
  code = sigsetjmp(place, 0);
  if (code == 0) raise(SIGUSR1);
  show("back from the handler without the mask", code);
  show("so it stays blocked", is_blocked(SIGUSR1));
  fprintf(journal, "raised while still blocked\n");
  raise(SIGUSR1);
  // The mask saved here already has SIGUSR1 blocked, so the jump out of the handler blocks it
  // again.
  code = sigsetjmp(place, 1);
  if (code == 0) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGUSR1);
    sigprocmask(SIG_UNBLOCK, &set, NULL);
  }
  show("the waiting signal escaped through the unblocking", code);
  sigset_t none;
  sigemptyset(&none);
  // Clears that leftover block, so that the next step starts with nothing blocked.
  sigprocmask(SIG_SETMASK, &none, NULL);
}

// kill of the program's own process is raise with the code of kill; sigsuspend waits under its own mask, lets in what
// waits there, and gives the old mask back.
static void sent_to_itself(void) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = coded;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGUSR1, &action, NULL);
  sigaction(SIGUSR2, &action, NULL);
  fprintf(journal, "kill:\n");
  show("kill of itself", kill(getpid(), SIGUSR1));
  // Signal 0 checks that the target exists and may be signalled, and delivers nothing.
  show("kill that only asks", kill(getpid(), 0));
  show("kill of no signal", kill(getpid(), 100));
  show("kill of a negative signal", kill(getpid(), -1));

  sigset_t blocked, old, pending, during;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigaddset(&blocked, SIGUSR2);
  sigprocmask(SIG_BLOCK, &blocked, &old);
  show("kill while blocked", kill(getpid(), SIGUSR1));
  raise(SIGUSR2);
  sigpending(&pending);
  show("both wait", sigismember(&pending, SIGUSR1) && sigismember(&pending, SIGUSR2));
  fprintf(journal, "suspended:\n");
  sigemptyset(&during);
  // During the wait this set replaces the mask, so SIGUSR2 gets in while SIGUSR1 goes on waiting.
  // sigsuspend returns -1 with EINTR once a handler has run, so that line shows an error text by
  // design.
  sigaddset(&during, SIGUSR1);
  show("sigsuspend", sigsuspend(&during));
  sigpending(&pending);
  show("the first still waits", sigismember(&pending, SIGUSR1));
  show("the second does not", sigismember(&pending, SIGUSR2));
  show("both blocked again", is_blocked(SIGUSR1) && is_blocked(SIGUSR2));
  fprintf(journal, "suspended again:\n");
  sigemptyset(&during);
  show("sigsuspend", sigsuspend(&during));
  sigpending(&pending);
  show("none waits", sigismember(&pending, SIGUSR1));
  sigprocmask(SIG_SETMASK, &old, NULL);
}

int main(void) {
  journal = tmpfile();
  sets();
  actions();
  masks();
  nesting();
  jumps();
  sent_to_itself();
  signal(SIGABRT, on_abort);
  sigset_t all;
  sigfillset(&all);
  // abort unblocks SIGABRT itself, so on_abort runs even with the whole set blocked.
  sigprocmask(SIG_SETMASK, &all, NULL);
  fflush(stdout);
  abort();
}
