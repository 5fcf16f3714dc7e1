// Where a run's CSV file goes: which paths may be written, and the temporary file beside the
// target that replaces it only when the run has something to show for itself.
#pragma once

#include <string>
#include <sys/types.h>

namespace engine {

enum class OutputPathProblem
{
    None,
    NotAFile,      // a folder, device, pipe, socket or a link to one of them, or a link to nothing
    NoFolder,      // the folder the file should go into does not exist
    CannotReplace, // the folder cannot be written, so the file can be neither created nor replaced
    ReadOnly,      // the older file is read-only: the user keeps it from being replaced
};

struct OutputPathCheck
{
    OutputPathProblem problem = OutputPathProblem::None;
    std::string target;  // the file that will be written: the path, or the file a link points to
    bool exists = false; // an older regular file is at target
    mode_t mode = 0;     // its permissions, kept by the file that replaces it
    uid_t user = 0;      // its owner and group, kept where the process may set them
    gid_t group = 0;
    std::string reason; // English, for the command line: why the path is refused
};

// Classifies path without changing anything. Only a regular file (or a link to one) or a missing
// file in an existing folder can be the output.
OutputPathCheck CheckOutputPath(const std::string& path);

// The temporary file of one run: created exclusively beside the target, renamed over it by
// Commit, removed by Discard. The destructor leaves a file that was neither committed nor
// discarded where it is: a run that dies keeps its rows there, and the next run makes a new one.
class PendingOutput
{
  public:
    PendingOutput() = default;
    PendingOutput(const PendingOutput&) = delete;
    PendingOutput& operator=(const PendingOutput&) = delete;
    ~PendingOutput();

    // Checks path and creates the temporary file; false with error (English) when either fails.
    bool Begin(const std::string& path, std::string& error);
    // The open descriptor of the temporary file; the caller takes it over (and closes it).
    int TakeDescriptor();
    const OutputPathCheck& Check() const { return check_; }
    const std::string& TemporaryPath() const { return tempPath_; }
    // Puts the temporary file in the target's place; false with error when the rename fails (the
    // temporary file is then kept).
    bool Commit(std::string& error);
    // Removes the temporary file.
    void Discard();

  private:
    OutputPathCheck check_;
    std::string tempPath_;
    int fd_ = -1;
    bool settled_ = true;
};

// The strerror text of an errno value.
std::string ErrorText(int error);

} // namespace engine
