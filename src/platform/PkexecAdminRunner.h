// The administrator runner of this system: pkexec asks polkit for consent, then runs the program
// as root. The shared instance unless a test set another (AdminRunner::held).
#pragma once

#include "platform/AdminRunner.h"

class PkexecAdminRunner : public AdminRunner {
public:
    // `pkexec` is the consent program to start; tests point it at a stand-in.
    explicit PkexecAdminRunner(std::string pkexec = {});

    std::string run(const std::string& executable, const std::vector<std::string>& arguments,
                    ShellRunner::Stopper* stopper = nullptr) override;

    // True when pkexec itself refused: the user dismissed its prompt (exit 126) or was not
    // authorised (exit 127). The program run through it may exit 126 or 127 too, so pkexec's own
    // words decide.
    static bool isRefusal(const ShellRunner::Exit& exit);

private:
    std::string pkexec_;
};
