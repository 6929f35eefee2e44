#pragma once

#include <QString>

// The decoder process's confinement, in the way GNOME's sandboxed image loaders confine theirs:
// once what it decodes with is loaded, it may not open a file, reach the network, start a
// program or process, or gain privileges, and the kernel holds it to its memory and processor
// time. Past a bound it is ended, and the editor refuses the picture.
namespace decoder {

// The most processor time a decoder may take, in seconds: far above any picture within the
// budgets (a 9000x9000 GIF takes about 8 s), and it ends a picture made to take forever.
constexpr int kCpuSeconds = 15;

// Loads what decoding needs from the file system while it still may: Qt's image plugins (all of
// them for a picture of any kind, or only the one that reads the kind `kind`, a row of
// picture::PictureKinds()), and the MIME database that tells pasted data's kind.
void LoadDecoders(int kind);

// Confines the process for good: no new privileges; no file system at all (Landlock, where the
// kernel has it); a system call filter that lets through only what a decoder does with memory,
// threads, time and the descriptors it holds, fails every open with "permission denied" and
// ends the process at any attempt to start a program, fork, or open a socket; its address
// space held to what it has now plus picture::kMemoryBudget (except under the sanitizers,
// whose shadow memory a bound would refuse), kCpuSeconds of processor time, no core file and
// nothing written to a file. False, with the reason, when the filter could not be set: the
// decoder then refuses to read anything.
bool Confine(QString* error);

}  // namespace decoder
