#pragma once
// Files and folders that hold the user's data (the database server's files, settings with a
// password, backups, reports) are for the user alone: folders 0700, files 0600. These
// helpers make them so, and put right what earlier versions left open to others. They never
// touch what belongs to another user and never follow a symbolic link.

#include <filesystem>

namespace vb {

// The process's own new files become private from here on (umask 077): every file and
// folder it creates later is for the user alone, whatever code creates it.
void use_private_umask();

// Makes `dir` (and missing parents, with the usual mode) and gives it mode 0700. False when
// it cannot be made, is not a folder, or is not ours.
bool make_private_folder(const std::filesystem::path& dir);

// What own_private_folder does with a folder of ours that others may reach: closes it, or
// refuses it where what others may have put in it meanwhile must not be used (the folder of a
// server's socket).
enum class WhenOpenToOthers { close, refuse };

// A folder of ours that only we can reach, in a folder where others may create things too
// (the temporary folder): `dir` is made 0700 when missing; true only when it is a folder of
// ours and no link (one of ours open to others is closed first, or refused). Another user
// could have made it, or a link of that name, before us.
bool own_private_folder(const std::filesystem::path& dir, WhenOpenToOthers open = WhenOpenToOthers::close);

// Gives an existing file of ours mode 0600 (a missing one is no failure).
bool make_private_file(const std::filesystem::path& file);

// make_private_folder for `dir`, then every folder below it 0700 and every file 0600.
// A missing `dir` is made. False when any entry could not be changed.
bool make_private_tree(const std::filesystem::path& dir);

}  // namespace vb
