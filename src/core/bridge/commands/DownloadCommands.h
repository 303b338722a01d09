#pragma once
// "web.files.download" (Base64 data from the page into a file),
// "web.files.downloadFromUrl", "web.files.fetchToBase64" and
// "web.files.downloadBatch".
#include "bridge/Dispatcher.h"
#include "bridge/commands/CommandEnv.h"
#include "platform/DialogService.h"
#include "platform/HttpClient.h"

namespace brn::bridge {

// The progress call of a batch after each item.
std::string batchProgressScript(std::string_view progressId, int completed, int total, std::string_view fileName,
                                bool success);

// `http` and `dialogs` (the folder picker and the overwrite question of
// "web.files.download") must outlive the dispatcher's use of the handlers,
// and `http` env.jobs, when set. With env.jobs the transfers run there and
// their replies (and a batch's progress calls) come later, from the jobs'
// owner thread; without it they are waited for.
void registerDownloadCommands(Dispatcher& dispatcher, const CommandEnv& env, platform::HttpClient& http,
                              platform::DialogService& dialogs);

} // namespace brn::bridge
