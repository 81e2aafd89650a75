#pragma once

// How Vellum's own messages read on standard error: a warning as "Vellum: <message>", the
// debug detail a user turns on with QT_LOGGING_RULES (for example "vellum.*.debug=true")
// as "<category>: <message>". Vellum's categories are the "vellum.*" ones, one for each
// library that says anything; every other category's messages go to Qt's own output.
namespace VellumMessages {

// Installs the format for the whole process: first thing in main(), before any message.
void install();

}  // namespace VellumMessages
