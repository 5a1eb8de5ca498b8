#pragma once

// The host's folder listing as a plain call.

// Called with each folder's name (in the file system's encoding); false stops the listing.
using FolderVisitor = bool (*)(const char* name, void* context);

// Visits the folders directly inside `path` in name order, ignoring letter case; ".", ".." and
// hidden folders (a leading dot) are left out. Gives the number of folders visited; 0 when the path is no
// readable folder.
int txListFolders(const char* path, FolderVisitor visit, void* context);
