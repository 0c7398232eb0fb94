#pragma once
// Gives the content catalogue the voice load commands and the engine kind of a voice; the program
// installs them at start-up.
namespace qv {

void InstallVoiceContentHooks();

} // namespace qv
