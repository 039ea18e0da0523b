// The one place that runs programs of the system: run() starts a program directly (no shell) and
// returns its standard output; runAsAdmin() runs one shell line with administrator rights through
// the shared AdminRunner. Blocking forms are for worker threads (runAsAdmin's excepted); the Async
// forms run on the runner's own thread pool and answer on the main thread, where their context
// object lives.
#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ShellRunner {
public:
    ShellRunner() = delete;

    // Base of the runner's errors; description() is the text shown to the user.
    class Error : public std::exception {
    public:
        virtual QString description() const = 0;
        const char* what() const noexcept override;

    private:
        mutable std::string what_;
    };

    // A command that ended with a non-zero exit status.
    class CommandError : public Error {
    public:
        CommandError(std::string command, std::string output) : command(std::move(command)), output(std::move(output)) {}
        QString description() const override;  // "'<command>' failed: <output>"

        std::string command;  // the executable that was run (not its arguments)
        std::string output;   // what it reported, trimmed
    };

    // The program could not be started (missing, not executable, or a tool this system lacks).
    class LaunchError : public Error {
    public:
        LaunchError(std::string executable, int errorCode) : executable(std::move(executable)), errorCode(errorCode) {}
        QString description() const override;

        std::string executable;
        int errorCode;  // errno
    };

    // The outcome handed to an Async caller: the output, or the error the blocking form would throw.
    class Result {
    public:
        static Result success(std::string output);
        static Result failure(std::shared_ptr<const Error> error);
        // Runs `body` and catches the runner error it throws.
        static Result capture(const std::function<std::string()>& body);

        bool ok() const { return !error_; }
        const std::string& output() const { return output_; }
        const Error* error() const { return error_.get(); }
        const std::shared_ptr<const Error>& sharedError() const { return error_; }
        const CommandError* commandError() const { return dynamic_cast<const CommandError*>(error_.get()); }
        // The output, or the error thrown: a callback can use the same try/catch as a blocking caller.
        std::string value() const;

    private:
        std::string output_;
        std::shared_ptr<const Error> error_;
    };

    // Lets another thread stop a running command: the runner closes its output pipes (a child that
    // goes on writing ends on a broken pipe), sends it SIGTERM where the system allows, and waits
    // for it to end. A stopped run reports whatever the child's exit gives. One per run.
    class Stopper {
    public:
        Stopper();
        ~Stopper();
        Stopper(const Stopper&) = delete;
        Stopper& operator=(const Stopper&) = delete;
        void stop();
        bool isStopped() const { return stopped_.load(); }
        int eventDescriptor() const { return fd_; }

    private:
        int fd_;
        std::atomic<bool> stopped_{false};
    };

    // What a finished child left behind, undecoded.
    struct Exit {
        int status = 0;  // exit status; 128 + signal number when a signal ended it
        std::string out;
        std::string err;
    };

    using Callback = std::function<void(const Result&)>;

    // Runs `executable` (resolved through the system-tool table, or answered by its in-process
    // stand-in there) with `arguments`, each passed as one argument. Returns its standard output, exactly as written (empty when it is not UTF-8).
    // Throws CommandError for a non-zero exit status, LaunchError when it cannot be started.
    static std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                           Stopper* stopper = nullptr);
    static void runAsync(const std::string& executable, const std::vector<std::string>& arguments, QObject* context,
                         Callback done, std::shared_ptr<Stopper> stopper = {});

    // Runs one shell line with administrator rights after the user's consent. A dismissed or
    // refused prompt throws a CommandError whose output holds "User canceled" and "-128". Every
    // outside value in the line must go through shellQuote(). Both take the runner on the calling
    // thread, which must be the main thread (AdminRunner::held): the blocking form blocks it.
    static std::string runAsAdmin(const std::string& command);
    static void runAsAdminAsync(const std::string& command, QObject* context, Callback done);

    // Single-quotes a value for a POSIX shell line: ' becomes '\'' and the whole is put in quotes.
    static std::string shellQuote(std::string_view value);
    // The AppleScript that asks for administrator rights to run `command`: backslashes doubled,
    // then a backslash put before every double quote, inside "do shell script "…" with
    // administrator privileges".
    static std::string adminScript(std::string_view command);

    // How execute() sets the child up beyond its arguments.
    struct ExecuteOptions {
        // Standard error goes into the standard-output pipe, so Exit::out holds both streams in the
        // order written (Exit::err stays empty).
        bool mergeStreams = false;
        // "NAME=value" entries put in place of the inherited ones of those names.
        std::vector<std::string> environment;
    };

    // Starts `executable` as given (no tool table, no fake), drains both pipes while it runs and
    // waits for it to end. Throws LaunchError. For the administrator runners and the tools' own runners.
    static Exit execute(const std::string& executable, const std::vector<std::string>& arguments,
                        Stopper* stopper = nullptr);
    static Exit execute(const std::string& executable, const std::vector<std::string>& arguments, Stopper* stopper,
                        const ExecuteOptions& options);
    // The blocking run's verdict on an Exit: the decoded output, or the CommandError for `command`.
    static std::string outputOrThrow(const std::string& command, const Exit& exit);
    // Bytes as text: the bytes themselves when they are valid UTF-8, else empty.
    static std::string utf8OrEmpty(std::string bytes);

    // Tests: answers every run() in place of real programs (given the executable as the caller
    // named it). Dropped with the shared instances after each test; an empty function removes it.
    using Fake = std::function<Result(const std::string& executable, const std::vector<std::string>& arguments)>;
    static void setFake(Fake fake);

    // Runs `work` on the runner's thread pool and hands its Result to `done` on the main thread, in a
    // later turn of the event loop (never inside this call), unless `context` is gone by then.
    static void dispatch(std::function<Result()> work, QObject* context, Callback done);
};
