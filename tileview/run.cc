/*
 * Turns one command line into a listing or a PNG and returns the exit status. `run` parses the
 * options; help and version answer at once, while `list` and `png` load all inputs before giving
 * any output. For a picture, control goes from the inputs through palette, cells, columns, scale
 * and layout to a size check, and only then to drawing, encoding and writing. Messages are
 * gathered in the caller's vectors through `Streams`.
 */
#include "tileview/run.h"

#include <optional>

#include "platform/text.h"
#include "tileview/contact_sheet.h"
#include "tileview/inputs.h"
#include "tileview/listing.h"
#include "tileview/options.h"
#include "tileview/output_file.h"
#include "tileview/png_encode.h"

namespace tileview {

namespace {

std::string usage_line(const std::string& error) { return "tileview: " + error + " (tileview --help shows the usage)"; }

struct Streams {
  std::vector<std::string>& out;
  std::vector<std::string>& err;

  // Returns the status so that a caller can report and leave in one statement.
  int fail(const Problem& problem) {
    err.push_back(problem_line(problem));
    return kFailed;
  }
};

// Reads every file named before anything is shown, so that a bad one
// among them stops the run with nothing listed or drawn.
bool load_all(platform::FileSystem& files, const Options& options, bool palette, std::vector<Input>& inputs,
              Problem& problem) {
  InputOptions how{options.group, options.art, palette};
  inputs.resize(options.files.size());
  for (size_t i = 0; i < options.files.size(); ++i) {
    if (!load_input(files, options.files[i], how, inputs[i], problem)) return false;
  }
  return true;
}

int list(platform::FileSystem& files, const Options& options, Streams& streams) {
  std::vector<Input> inputs;
  Problem problem;
  if (!load_all(files, options, false, inputs, problem)) return streams.fail(problem);
  for (std::string& line : list_lines(inputs)) streams.out.push_back(std::move(line));
  return kDone;
}

// The palette: --group's, else the one the inputs brought, else grey.
bool choose_palette(platform::FileSystem& files, const Options& options, const std::vector<Input>& inputs,
                    Palette& palette, Problem& problem) {
  if (!options.group) {
    palette = sheet_palette(inputs);
    return true;
  }
  // A group file without a palette leaves this empty; the grey ramp follows then, not the inputs'
  // palette.
  std::optional<Palette> of_group;
  if (!load_palette(files, *options.group, of_group, problem)) return false;
  palette = of_group ? *of_group : grey_ramp();
  return true;
}

int png(platform::FileSystem& files, const Options& options, Streams& streams) {
  std::vector<Input> inputs;
  Problem problem;
  Palette palette;
  // The inputs' own palette is asked for only without --group, the one case in which
  // choose_palette looks at it.
  if (!load_all(files, options, !options.group, inputs, problem) ||
      !choose_palette(files, options, inputs, palette, problem)) {
    return streams.fail(problem);
  }
  const std::vector<SheetCell> cells = sheet_cells(inputs);
  // Zero means that the option was not given. Columns come first because the default scale depends
  // on them.
  const int columns = options.columns ? options.columns : default_columns(inputs);
  const int scale = options.scale ? options.scale : default_scale(cells, columns);
  const SheetLayout layout = lay_out(shapes_of(cells, scale), columns);
  const std::string& name = *options.output;
  const std::string size = platform::decimal(layout.width) + "x" + platform::decimal(layout.height) + " pixels";
  // Checked before draw_sheet, which narrows the sides to int and allocates every pixel. One
  // 1x16000 tile at --scale 64 makes 72x1024017 but fits at scale 1, so it is a usage error; 31
  // tiles of 1x32767 in one column do not fit even at scale 1, so that run fails on its files.
  if (!fits(layout)) {
    // Where a smaller scale would do, the command line asked too much.
    if (scale > 1 && fits(lay_out(shapes_of(cells, 1), columns))) {
      streams.err.push_back(usage_line("--scale " + platform::decimal(scale) + " makes the sheet " + size +
                                       ", too many to draw"));
      return kUsage;
    }
    return streams.fail({name, "the sheet would be " + size + ", too many to draw"});
  }
  std::vector<uint8_t> bytes;
  std::string error;
  // The PNG is complete in memory before write_output is called, so a failed encoding leaves the
  // output file untouched.
  if (!encode_png(draw_sheet(cells, layout, palette, scale), bytes, error)) {
    return streams.fail({name, "cannot encode the sheet: " + error});
  }
  if (!write_output(files, name, bytes, problem)) return streams.fail(problem);
  streams.out.push_back(name + ": " + platform::decimal(static_cast<int64_t>(cells.size())) + " cells, " + size +
                        ", scale " + platform::decimal(scale));
  return kDone;
}

}  // namespace

int run(const std::vector<std::string>& args, platform::FileSystem& files, std::vector<std::string>& out,
        std::vector<std::string>& err) {
  Streams streams{out, err};
  Options options;
  std::string error;
  // No file has been read yet when the options are refused.
  if (!parse_options(args, options, error)) {
    err.push_back(usage_line(error));
    return kUsage;
  }
  switch (options.command) {
    case Command::kHelp:
      out.push_back(kHelp);
      return kDone;
    case Command::kVersion:
      out.push_back(kVersionLine);
      return kDone;
    case Command::kPng:
      return png(files, options, streams);
    case Command::kList:
      break;
  }
  return list(files, options, streams);
}

}  // namespace tileview
