// The operations the host answers over the bridge, one struct per operation, registered
// service by service in the fixed start-up order: shell-open, notification, updater,
// process, the program's own commands, then the application, window and credential slots.
#pragma once

#include <functional>

#include "bridge/dispatcher.hpp"
#include "commands/ai/drafting.hpp"
#include "credentials/credential_store.hpp"
#include "lib/config.hpp"
#include "platform/platform.hpp"
#include "updater/updater.hpp"

namespace rotaly::bridge {

struct HostContext {
    const AppConfig& config;
    platform::ShellOpener& shell;
    platform::Notifier& notifier;
    updater::Updater& updater;
    platform::ProcessControl& process;
    credentials::CredentialStore& credentials;
    ai::LanguageModel& languageModel;
    platform::WindowControl* window = nullptr;  // set once the window exists
    // Called (from a pool thread) after a token was stored or erased.
    std::function<void()> credentialsChanged;

    ai::LanguageModel& model() { return languageModel; }
};

void registerShellService(OperationTable& table, HostContext& context);
void registerNotificationService(OperationTable& table, HostContext& context);
void registerUpdaterService(OperationTable& table, HostContext& context);
void registerProcessService(OperationTable& table, HostContext& context);
void registerOwnCommands(OperationTable& table, HostContext& context);
void registerApplicationService(OperationTable& table, HostContext& context);
void registerWindowService(OperationTable& table, HostContext& context);
void registerCredentialSlots(OperationTable& table, HostContext& context);

// Everything above, in order.
void registerAll(OperationTable& table, HostContext& context);

}  // namespace rotaly::bridge
