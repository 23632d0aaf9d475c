#include "installer/backup_name.h"

#include <gtest/gtest.h>

namespace {

using namespace installer;

TEST(SplitPath, DirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"TILES012.ART", "", "TILES012", ".ART"},
      {"README", "", "README", ""},
      {"/games/duke/GAME.CON", "/games/duke/", "GAME", ".CON"},
      {"/games/v1.2/README", "/games/v1.2/", "README", ""},  // a dot in a directory is no extension
      {"dir/a.b.c", "dir/", "a", ".b.c"},                    // the first dot after the directory
      {"dir/", "dir/", "", ""},
      {"a:b.txt", "", "a:b", ".txt"},                        // no drives here: ":" is a name character
      {"/games/duke/a-very-long-file-name.text", "/games/duke/", "a-very-long-file-name", ".text"},
  };
  for (const Case& c : cases) {
    PathParts p = split_path(c.path, '/');
    EXPECT_EQ(p.directory, c.directory) << c.path;
    EXPECT_EQ(p.name, c.name) << c.path;
    EXPECT_EQ(p.extension, c.extension) << c.path;
  }
}

// With DOS's rules a backslash ends the directory, and with POSIX's it is a name character.
TEST(SplitPath, TheHostsSeparator) {
  PathParts dos = split_path("C:\\GAMES\\V1.2\\GAME.CON", '\\');
  EXPECT_EQ(dos.directory, "C:\\GAMES\\V1.2\\");
  EXPECT_EQ(dos.name, "GAME");
  EXPECT_EQ(backup_name("C:\\GAMES\\V1.2\\GAME.CON", 3, '\\'), "C:\\GAMES\\V1.2\\GAME.003");
  PathParts posix = split_path("v1.2\\GAME.CON", '/');
  EXPECT_EQ(posix.directory, "");
  EXPECT_EQ(posix.name, "v1");
}

TEST(BackupName, ExtensionReplacedByThreeDigits) {
  struct Case {
    const char* path;
    unsigned number;
    const char* backup;
  };
  const Case cases[] = {
      {"TILES012.ART", 0, "TILES012.000"},
      {"README", 0, "README.000"},
      {"/games/duke/GAME.MAP", 1, "/games/duke/GAME.001"},
      {"/games/duke/TILES012.000", 2, "/games/duke/TILES012.002"},  // a candidate's own digits go
      {"/games/v1.2/README", 42, "/games/v1.2/README.042"},
      {"dir/a.b.c", 256, "dir/a.256"},
      {"/games/duke/INSTALL", 999, "/games/duke/INSTALL.999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(backup_name(c.path, c.number, '/'), c.backup) << c.path << " " << c.number;
  }
}

}  // namespace
