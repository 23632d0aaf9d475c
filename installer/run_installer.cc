#include "installer/run_installer.h"

#include <string>

#include "installer/copy_list.h"
#include "installer/copy_with_backups.h"
#include "installer/host_limits.h"
#include "installer/run_command.h"

namespace installer {

namespace {

// Colours of the 16-colour text palette that the screens use.
enum Colour : int {
  kBlack = 0,
  kBlue = 1,
  kLightGrey = 7,
  kLightBlue = 9,
  kLightRed = 12,
  kYellow = 14,
  kWhite = 15,
};

// Code page 437 block characters of the title bar.
constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalf = '\xDF';
constexpr char kLowerHalf = '\xDC';

constexpr char kToolCommand[] = "TILEFIX 12 /APPLY";
constexpr int kCannotEnterStatus = 1;

// A frame line of the closing notes; a line with a command in it has the
// command in white between the two light grey pieces.
struct NoteLine {
  const char* text;
  const char* command = nullptr;
  const char* rest = nullptr;
};

constexpr NoteLine kFirstPage[] = {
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

constexpr const char* kSecondPage[] = {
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

std::string joined(std::string text) {
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  return text;
}

void write_line(Console& console, const std::string& text) {
  console.write_text(text);
  console.write_line_end();
}

void draw_title_bar(Console& console) {
  console.set_background(kBlack);
  console.set_text_colour(kLightGrey);
  console.clear_screen();
  console.set_background(kBlue);
  console.set_text_colour(kBlack);
  write_line(console, kFullBlock + std::string(77, kUpperHalf));
  // The inserted rows stay black in column 1 and behind column 78, so the
  // band's ends are square.
  console.set_background(kBlack);
  console.insert_line();
  console.set_background(kBlue);
  console.set_text_colour(kWhite);
  console.move_cursor(2, console.cursor_row());
  write_line(console, " KRELLTON Install" + std::string(60, ' '));
  console.set_background(kBlack);
  console.insert_line();
  console.set_background(kBlue);
  console.set_text_colour(kBlack);
  write_line(console, kFullBlock + std::string(77, kLowerHalf));
  console.set_background(kBlack);
  console.set_text_colour(kLightGrey);
}

void key_pause(Console& console) {
  console.set_text_colour(kLightRed);
  console.write_text("Press any key to continue...");
  while (!console.key_waiting()) {
  }
  console.take_key();
  console.set_text_colour(kLightGrey);
  console.insert_line();
  console.move_cursor(1, console.cursor_row());
}

void show_first_page(Console& console) {
  for (const NoteLine& line : kFirstPage) {
    console.write_text(line.text);
    if (line.command) {
      console.set_text_colour(kWhite);
      console.write_text(line.command);
      console.set_text_colour(kLightGrey);
      console.write_text(line.rest);
    }
    console.write_line_end();
  }
}

// Asks for the game directory: empty when the user wants out.
std::string ask_for_game_directory(Console& console) {
  draw_title_bar(console);
  console.write_line_end();
  write_line(console, "   Please enter the name of the Duke Nukem 3D Atomic plus eDuke directory to");
  write_line(console, "   install.  Press enter without typing anything to quit now");
  console.write_line_end();
  console.write_text("   ");
  // Used exactly as typed: spaces, case and separators are the user's.
  return console.read_line();
}

Outcome copy_files(Console& console, platform::Host& host, const std::string& game_directory) {
  console.set_text_colour(kLightBlue);
  write_line(console, joined("   Copying files to \"" + game_directory + "\"..."));
  console.set_text_colour(kLightGrey);
  console.write_line_end();
  for (const char* pattern : kCopyList) {
    if (Outcome o = copy_with_backups(host, console, pattern, game_directory); o.ends_run()) return o;
  }
  return Outcome::go_on();
}

void show_notes(Console& console) {
  console.write_line_end();
  show_first_page(console);
  key_pause(console);
  for (const char* line : kSecondPage) write_line(console, line);
  console.set_text_colour(kYellow);
  write_line(console, "Enjoy capturing!");
  key_pause(console);
  console.set_background(kBlack);
  console.insert_line();
}

}  // namespace

Outcome run_installer(Console& console, platform::Host& host) {
  const std::string game_directory = ask_for_game_directory(console);
  if (game_directory.empty()) return Outcome::go_on();
  if (Outcome o = copy_files(console, host, game_directory); o.ends_run()) return o;

  // The tool would look for the group file in whatever directory is current
  // and could write TILES012.ART there, so it does not run outside the game
  // directory, and the notes do not claim an installation that did not happen.
  if (!host.files.change_directory(game_directory).ok()) {
    console.set_text_colour(kLightRed);
    write_line(console, joined("   Cannot enter the game directory \"" + game_directory + "\"."));
    console.set_text_colour(kLightGrey);
    return Outcome::exit(kCannotEnterStatus);
  }
  run_command(host.programs, kToolCommand);
  show_notes(console);
  return Outcome::go_on();
}

}  // namespace installer
