// Every text that the installer shows, in one place: the title and the
// prompt, the lines of the copies and of the run, and the closing notes.
// The run and the copies decide when a line is shown and in which colour.
#pragma once

#include <cstddef>
#include <string>

namespace installer::texts {

inline constexpr char kTitle[] = " KRELLTON Install";
inline constexpr const char* kPrompt[] = {
    "   Please enter the name of the Duke Nukem 3D Atomic plus eDuke directory to",
    "   install.  Press enter without typing anything to quit now",
};
inline constexpr char kPause[] = "Press any key to continue...";
inline constexpr char kEnjoy[] = "Enjoy capturing!";

// The run, in order.  Those from not_found on are shown in light red, and
// the run ends with status 1 after them.
std::string copying(const std::string& game_directory);
std::string not_found(const std::string& game_directory);
std::string no_group_file(const std::string& game_directory);
std::string another_installation(const std::string& game_directory);
std::string not_a_kit_file(const std::string& name);
std::string cannot_enter(const std::string& game_directory);
std::string no_interpreter();
std::string tool_failed(int exit_status);
// `art` is the tile file the tool was to rebuild (TILES012.ART).
std::string not_rebuilt(const std::string& art);
std::string not_the_game_art(const std::string& art);

// A journal of the installation (POSIX): the undo's heading above the
// prompt, the offer to undo a run that never ended, the rollback of a run
// that failed, and the undo's lines.
inline constexpr char kUndoHeading[] = "   This removes the add-on from the game directory that you name.";
inline constexpr char kUndoQuestion[] = "   Undo it now (Y/N)? ";
std::string unfinished(const std::string& journal);
std::string no_journal_written(const std::string& game_directory);
std::string put_back();
std::string undo_stopped(const std::string& journal, size_t steps_left);
std::string kept(const std::string& name);
std::string no_journal(const std::string& game_directory);
std::string journal_refused(const std::string& journal, const char* reason, size_t line);
std::string undone(size_t restored, size_t removed);

// The copies: a file replaced, one that could not be, one already there.
std::string backed_up(const std::string& destination, const std::string& backup);
std::string no_backup_left(const std::string& destination);
std::string in_place(const std::string& destination);

// A frame line of the closing notes; a line with a command in it has the
// command in white between the two light grey pieces.
struct NoteLine {
  const char* text;
  const char* command = nullptr;
  const char* rest = nullptr;
};

inline constexpr NoteLine kFirstPage[] = {
    {"// ************************************************************* //"},
    {"//                                                               //"},
    {"// INSTALL COMPLETE                                              //"},
    {"//                                                               //"},
    {"// To play in fake multiplayer with one of our levels bring up a //"},
    {"// DOS Prompt, change to your Duke directory, and type           //"},
    {"// ", "RER /Qy /Vx /Lz", "                                               //"},
    {"// replacing \"y\" with the number of players \"x\" with the volume  //"},
    {"// number and \"z\" with the level number - if the level is in     //"},
    {"// Volume 1 you can leave out the /V switch, however you must    //"},
    {"// use the /L switch or fake multiplayer will not work properly. //"},
    {"// You can however enter a new level once Duke is running        //"},
    {"// without any problems if you specify the wrong level on the    //"},
    {"// command line.                                                 //"},
    {"//                                                               //"},
    {"// To play in fake multiplayer with your own level bring up a    //"},
    {"// DOS Prompt, change to your Duke directory, and type           //"},
    {"// ", "RER -map [ACTFMAP.MAP] /Q[y]", "                                    //"},
    {"// replaceing [ACTFMAP.MAP] with the name of your map and [y]    //"},
    {"// with the number of players.                                   //"},
    {"//                                                               //"},
    {"// ************************************************************* //"},
};

inline constexpr const char* kSecondPage[] = {
    "// ************************************************************* //",
    "//                                                               //",
    "// for real multiplayer bring up a DOS Prompt, change to         //",
    "// your Duke directory, and type RIROZO and                      //",
    "// then setup the mutiplayer as usual.                           //",
    "//                                                               //",
    "// Look in ZOVRA.CON for integration info.                       //",
    "//                                                               //",
    "// I just though I'd mention that I included a fixed ESETUP.BAT. //",
    "// The old version will not run Duke or COMMIT if the directory  //",
    "// contains a file called LAUNCH.BAT. I found this bug while     //",
    "// modifying ESETUP.BAT to make RIROZO.BAT.                      //",
    "//                                                               //",
    "// ************************************************************* //",
};

}  // namespace installer::texts
