// Progress of a run on the program's launcher entry (dock or task manager button), sent as the
// launcher-entry D-Bus signal that KDE Plasma, Dash to Dock, Plank and others show. Every function
// reports failure by returning false and never throws; without a session bus nothing is shown.
#pragma once

#include <cstdint>
#include <string_view>

enum TTaskBarProgressState
{
    tbpsNone = 0,          // no progress shown
    tbpsIndeterminate = 1, // shown; the entry keeps its last fraction (the API has no busy mode)
    tbpsNormal = 2,        // shown
    tbpsError = 3,         // shown; the API has no error colour
    tbpsPaused = 4,        // shown; the API has no paused colour
};

// Connects to the session bus (needs a QCoreApplication) and keeps the connection. On the first
// success it also hides any progress an earlier copy of the program left on the entry, and arranges
// for the progress to be hidden when the application quits. True when the connection is held.
bool InitializeTaskbarAPI();

// tbpsNone hides the progress and resets its fraction to 0; every other state shows it. A value
// outside the enumeration counts as tbpsNone. False before a successful InitializeTaskbarAPI or when
// the signal cannot be sent.
bool SetTaskbarProgressState(TTaskBarProgressState state);

// Shows completed / total (clamped to 0..1). False before a successful InitializeTaskbarAPI, when
// total is not above 0 (nothing is sent), or when the signal cannot be sent.
bool SetTaskbarProgressValue(std::int64_t completed, std::int64_t total);

// The launcher-entry API has no overlay picture: always false, nothing is sent.
bool SetTaskbarOverlayIcon(std::string_view iconName, std::string_view description);
