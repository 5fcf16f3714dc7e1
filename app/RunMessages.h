// How a run's end is told to the user: the engine's end as the window's outcome, and each outcome's
// message box (caption, text, icon), one row each.
#pragma once

#include <QString>

#include "app/RunOutcome.h"
#include "engine/run/RunResult.h"

// The window's outcome of a run that ended by itself.
RunOutcome OutcomeOf(engine::RunEnd end);

enum class MessageIcon
{
    None,        // no box (a cancelled run, a run ended by closing the window)
    Information, // an OK box
    Question,    // a Yes/No box: after a completed run, whether to open the file
};

struct RunMessage
{
    MessageIcon icon = MessageIcon::None;
    QString caption;
    QString text;
};

// The box shown when a run ends with outcome; result gives the HTTP status and the internal error's
// text where the message names them.
RunMessage MessageOf(RunOutcome outcome, const engine::RunResult& result);
