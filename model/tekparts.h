#pragma once
// The parts of a node and element file (".tek") as text: its two counts,
// and the lines that hold the model (the counts, the nodes and the
// elements) apart from the four view lines behind them, which hold only
// how the model is looked at (the cameras of the views).
#include <filesystem>
#include <optional>
#include <string_view>

namespace model {

struct TekCounts {
  int nodes = 0;
  int elements = 0;
};

// The counts on the first line of `text`; none when that line holds
// anything but two whole numbers of 0 or more.
std::optional<TekCounts> tekcounts(std::string_view text);

// The counts of the node and element file `file`, from its first line
// alone; none when there is no such file or that line is no counts line.
std::optional<TekCounts> tekcountsof(const std::filesystem::path& file);

// `text` up to the end of the line of its last element: the lines of the
// counts, the nodes and the elements, without the view lines. The whole
// text when its counts cannot be read or it ends before its last element
// (a damaged file, which its readers refuse): then nothing of it is taken
// for views.
std::string_view tekmodelpart(std::string_view text);

}  // namespace model
