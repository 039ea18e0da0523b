#include "platform/AdminRunner.h"

#include "foundation/SharedInstances.h"
#include "platform/PkexecAdminRunner.h"
#include "platform/SystemTools.h"

#include <mutex>

namespace {
constexpr std::string_view userCanceledMark = "User canceled";
constexpr std::string_view cancelCodeMark = "-128";

std::mutex g_mutex;
std::shared_ptr<AdminRunner> g_shared;

void install(std::unique_ptr<AdminRunner> runner)
{
    // Called with g_mutex held.
    if (!g_shared) SharedInstances::registerReset([] {
        std::lock_guard lock(g_mutex);
        g_shared.reset();
    });
    g_shared = std::move(runner);
}
}  // namespace

std::string AdminRunner::runShellLine(const std::string& line)
{
    return run(SystemTools::resolve(SystemTools::shell), {"-c", line});
}

bool AdminRunner::isCancellation(std::string_view message)
{
    return message.find(userCanceledMark) != std::string_view::npos ||
           message.find(cancelCodeMark) != std::string_view::npos;
}

AdminRunner& AdminRunner::shared() { return *held(); }

std::shared_ptr<AdminRunner> AdminRunner::held()
{
    std::lock_guard lock(g_mutex);
    if (!g_shared) install(std::make_unique<PkexecAdminRunner>());
    return g_shared;
}

void AdminRunner::setShared(std::unique_ptr<AdminRunner> runner)
{
    std::lock_guard lock(g_mutex);
    install(std::move(runner));
}
