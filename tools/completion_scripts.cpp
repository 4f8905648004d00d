/*
 * Writes the bash, zsh and fish completion scripts as plain strings, from the options and words of
 * one CompletionModel. The three exported functions at the end pass kBanner to overloads in the
 * unnamed namespace, which join fixed shell text with pieces generated per option. No state is
 * kept between calls. In all three scripts the first operand is taken as the pipe until an option
 * that gives a pipe is seen, after which operands are files. The generated functions look for such
 * options by spelling, so the lists built in the option loops must cover the forms a user can
 * type.
 */
#include "completion_scripts.hpp"

#include <string_view>

namespace pipette::tools {
namespace {

// The first line has no `#` because the callers put `# bash `, `# zsh ` or `# fish ` before it;
// the second line carries its own. Text added here must keep that shape, or the script begins with
// words the shell tries to run.
constexpr std::string_view kBanner =
    "completion for pipette(1), written by pipette-gen-completion from the tool's options\n"
    "# table and command table: regenerate it rather than edit it.\n";

// `text` in single quotes, for any of the three shells.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      // A single quote cannot stand inside single quotes, so the string is closed, an escaped
      // quote is written and the string is opened again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

// Puts one space between items and gives an empty string for an empty list. The shells split the
// result at spaces again, so an item with a space in it would come back as two words.
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : " ") + item;
  return out;
}

// The spellings of an option as a shell pattern: `-d | --dataset`.
std::string spellings(const CompletionOption& option) {
  std::string out;
  if (option.letter != '\0') out += std::string("-") + option.letter + " | ";
  return out + "--" + option.name;
}

// True for the two kinds whose value holds a pipe. The script builders use it to decide when
// operands stop being pipes.
bool givesPipe(const CompletionOption& option) {
  return option.completes == Completes::kPipe || option.completes == Completes::kKeyPipe;
}

// --- bash ---------------------------------------------------------------------------------------

constexpr std::string_view kBashPipe = R"(
# Offers the command words that may follow the pipe text $1, after its last `|` and the spaces
# after it (or at its start); nothing inside a command's arguments. Each reply is $2, then the
# text up to the word, then the word: the whole of what readline replaces. The words are the
# built-in set's and $extras, the extra words when the line does not ask for the built-in set.
_pipette_complete_pipe()
{
    local text=$1 head=$2 last word space
    if [[ $text == *'|'* ]]; then
        head+=${text%'|'*}'|'
        last=${text##*'|'}
    else
        last=$text
    fi
    space=${last%%[![:space:]]*}
    head+=$space
    last=${last#"$space"}
    [[ $last == *:* ]] && return 0
    for word in $_pipette_words ${extras-}; do
        [[ $word == "$last"* ]] && COMPREPLY+=("$head$word")
    done
    return 0
}

# Completes the pipe in the word $1 as typed (after KEY= when $2 is "key"). In an open quote
# readline replaces the text after the quote; unquoted, the text after the last `=` when `=`
# breaks words, as it does by default.
_pipette_pipe_word()
{
    local text=$1 head= quoted=
    case $text in
        [\"\']*) text=${text:1} quoted=1 ;;
    esac
    if [[ ${2-} == key ]]; then
        [[ $text == *=* ]] || return 0
        head=${text%%=*}=
        text=${text#*=}
        [[ -z $quoted && $COMP_WORDBREAKS == *=* ]] && head=
    fi
    _pipette_complete_pipe "$text" "$head"
}
)";

// The generated _pipette works in three steps: complete the value of the option in $prev, scan the
// earlier words for an operand, then offer flags, the pipe or files. One pass over the options
// gathers what all three steps need.
std::string bashScript(const CompletionModel& model, std::string_view banner) {
  std::string out = "# bash " + std::string(banner);
  out += "\n_pipette_words=" + quoted(joined(model.words)) + "\n";
  out += "_pipette_extra_words=" + quoted(joined(model.extraWords)) + "\n";
  out += kBashPipe;
  out += "\n_pipette()\n{\n    local cur prev words cword split\n";
  // With -s, `--name=value` is split into prev and cur and split becomes true. With -n : a colon
  // does not break words, so the pipe helper sees the whole word and can tell that the cursor is
  // in a command's arguments.
  out += "    _init_completion -s -n : || return\n";
  // _pipette_complete_pipe reads this local through bash's dynamic scope, so the name must stay
  // the same in both places.
  out += "    local extras=$_pipette_extra_words\n";
  if (!model.builtinOnly.empty()) {
    // The spaces around both the line and the option make this a whole-word match: a longer option
    // that merely begins with the same name does not clear extras.
    out += "    [[ \" ${words[*]} \" == *\" --" + model.builtinOnly + " \"* ]] && extras=\n";
  }
  out += "\n    case $prev in\n";
  std::vector<std::string> flags;
  std::string valued;     // the options whose value is the next word
  std::string pipeGiven;  // the options that give the pipes
  for (const CompletionOption& option : model.options) {
    if (option.letter != '\0') flags.push_back(std::string("-") + option.letter);
    // An option with an optional value is offered both as `--name=` and as `--name`, since either
    // is complete on its own.
    flags.push_back("--" + option.name + (option.valueAfterEqualsOnly ? "=" : ""));
    if (option.valueAfterEqualsOnly) flags.push_back("--" + option.name);
    // Flags are already in the list by now. They get no arm in the case on $prev, because the word
    // after a flag is an ordinary operand or option.
    if (!option.takesValue) continue;
    if (givesPipe(option)) {
      // For letter p and name pipe this gives `-p | --pipe | -p?* | --pipe=*`: the value in the
      // next word, attached to the letter, or after `=`. The scan need not skip a value in the
      // next word, because operands is already 1 by then.
      pipeGiven += (pipeGiven.empty() ? "" : " | ") + spellings(option);
      if (option.letter != '\0') pipeGiven += std::string(" | -") + option.letter + "?*";
      pipeGiven += " | --" + option.name + "=*";
    } else if (!option.valueAfterEqualsOnly) {
      valued += (valued.empty() ? "" : " | ") + spellings(option);
    }
    std::string action;
    switch (option.completes) {
      case Completes::kFile:
        action = "_filedir";
        break;
      case Completes::kPipe:
        action = "_pipette_pipe_word \"$cur\"";
        break;
      case Completes::kKeyPipe:
        action = "_pipette_pipe_word \"$cur\" key";
        break;
      case Completes::kNumber:
        action = "COMPREPLY=($(compgen -W " + quoted(joined(model.numbers)) + " -- \"$cur\"))";
        break;
      case Completes::kChoice:
        action = "COMPREPLY=($(compgen -W " + quoted(joined(option.choices)) + " -- \"$cur\"))";
        break;
      case Completes::kNothing:
        // A free-text value gets the shell's no-op, so the arm still returns and neither files nor
        // commands are offered for it.
        action = ":";
        break;
    }
    // Because of the split, this one arm serves both `--name value` and `--name=value`: prev is
    // `--name` in either case.
    out += "        " + spellings(option) + ")\n";
    if (option.valueAfterEqualsOnly) {
      // Its value only ever follows `=`: `--color WORD` is an option, then an operand.
      out += "            if [[ $split == true ]]; then\n                " + action +
             "\n                return\n            fi\n            ;;\n";
    } else {
      out += "            " + action + "\n            return\n            ;;\n";
    }
  }
  // If split is still true here, no arm took the value, as with `--flag=x` for a flag, so nothing
  // is offered.
  out += "    esac\n    [[ $split == true ]] && return\n\n";
  // operands is a yes/no mark, not a count. After `--` any word counts as an operand, even one
  // that begins with a dash.
  out +=
      "    # The first operand is the pipe, unless options give the pipes; the rest are files.\n"
      "    local i operands=0 ended=0\n"
      "    for ((i = 1; i < cword; i++)); do\n"
      "        if ((ended)); then\n"
      "            operands=1\n"
      "            continue\n"
      "        fi\n"
      "        case ${words[i]} in\n"
      "            --) ended=1 ;;\n";
  // Both lists are tested for emptiness because a case arm without a pattern is a syntax error in
  // bash. These arms must come before `-?*`, since the first match wins.
  if (!pipeGiven.empty()) out += "            " + pipeGiven + ") operands=1 ;;\n";
  if (!valued.empty()) out += "            " + valued + ") ((i++)) ;;\n";
  // A lone `-` does not match `-?*` and so counts as an operand. Further down, nospace is set when
  // the first reply ends in `=`, so that the value can be typed straight after it.
  out +=
      "            -?*) ;;\n"
      "            *) operands=1 ;;\n"
      "        esac\n"
      "    done\n\n"
      "    if ((!ended)) && [[ $cur == -* ]]; then\n"
      "        COMPREPLY=($(compgen -W " +
      quoted(joined(flags)) +
      " -- \"$cur\"))\n"
      "        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace\n"
      "    elif ((operands == 0)); then\n"
      "        _pipette_pipe_word \"$cur\"\n"
      "    else\n"
      "        _filedir\n"
      "    fi\n"
      "} &&\n"
      "    complete -F _pipette pipette\n";
  return out;
}

// --- zsh ----------------------------------------------------------------------------------------

// `text` fit for a description in brackets of an _arguments optionRow.
std::string zshDescription(std::string_view text) {
  // In an _arguments spec a `]` ends the description and a `:` separates fields, so these are
  // escaped, as is the backslash itself: a:b becomes a\:b.
  std::string out;
  for (const char c : text) {
    if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// compset -P moves the matched text out of PREFIX, so compadd compares just the word being typed.
// opt_args is the local of the calling _pipette, filled by _arguments. zshScript replaces the
// @BUILTIN_ONLY@ marker before this text is written.
constexpr std::string_view kZshPipe = R"(
# The command words that may follow the pipe typed so far: after its last `|` and the spaces
# after it (or at its start); nothing inside a command's arguments. The extra words too, unless
# the line asks for the built-in set.
_pipette_pipe() {
  compset -P '*\|[[:space:]]#' || compset -P '[[:space:]]#'
  [[ $PREFIX == *:* ]] && return 1
  local -a in_use=($_pipette_words)
  (( ${+opt_args[--@BUILTIN_ONLY@]} )) || in_use+=($_pipette_extra_words)
  compadd "$@" -a in_use
}

# PATH=PIPE: the pipe after the `=`.
_pipette_key_pipe() {
  compset -P '*=' || return 1
  _pipette_pipe "$@"
}
)";

// Gives one spec line per spelling. With letter n, name num, summary count and the numbers 1 and
// 2, the lines hold '*-n+[count]:number:(1 2)' and '*--num=[count]:number:(1 2)'. The closing
// backslashes continue the _arguments command.
std::string zshSpec(const CompletionOption& option, const CompletionModel& model) {
  std::string value;
  switch (option.completes) {
    case Completes::kFile:
      value = ":" + option.name + ":_files";
      break;
    case Completes::kPipe:
      value = ":pipe:_pipette_pipe";
      break;
    case Completes::kKeyPipe:
      value = ":key=pipe:_pipette_key_pipe";
      break;
    case Completes::kNumber:
      value = ":number:(" + joined(model.numbers) + ")";
      break;
    case Completes::kChoice:
      value = ":" + option.name + ":(" + joined(option.choices) + ")";
      break;
    case Completes::kNothing:
      // An action of one space makes zsh show the message but list no matches, which suits free
      // text. A flag gets no value part at all.
      value = option.takesValue ? ":" + option.name + ": " : "";
      break;
  }
  if (option.valueAfterEqualsOnly) value = ":" + value;  // an optional value
  const std::string description = "[" + zshDescription(option.summary) + "]";
  // The star lets the option be offered again after it has been used; without it _arguments offers
  // an option once.
  const std::string repeat = option.takesValue && !option.valueAfterEqualsOnly ? "*" : "";
  std::string longForm = "--" + option.name;
  // `=` accepts the value after an equals sign or in the next word, while `=-` accepts it just
  // after the equals sign.
  if (option.takesValue) longForm += option.valueAfterEqualsOnly ? "=-" : "=";
  std::string out;
  if (option.letter != '\0') {
    const std::string shortForm = std::string("-") + option.letter + (option.takesValue ? "+" : "");
    out += "    " + quoted(repeat + shortForm + description + value) + " \\\n";
  }
  return out + "    " + quoted(repeat + longForm + description + value) + " \\\n";
}

std::string zshScript(const CompletionModel& model, std::string_view banner) {
  // compinit reads the #compdef tag from the first line of the file, so nothing may be written
  // before it, not even the banner.
  std::string out = "#compdef pipette\n# zsh " + std::string(banner);
  out += "\n_pipette_words=(" + joined(model.words) + ")\n";
  out += "_pipette_extra_words=(" + joined(model.extraWords) + ")\n";
  std::string pipeGiven;  // true when an option gave the pipes
  for (const CompletionOption& option : model.options) {
    if (!givesPipe(option)) continue;
    if (option.letter != '\0') pipeGiven += std::string(" || ${+opt_args[-") + option.letter + "]}";
    pipeGiven += " || ${+opt_args[--" + option.name + "]}";
  }
  // A copy, because the constant cannot be edited. The marker must be present in the text:
  // otherwise find gives npos and replace throws std::out_of_range.
  std::string pipe(kZshPipe);
  constexpr std::string_view kMarker = "@BUILTIN_ONLY@";
  // Without an option that asks for the built-in set, the extras are always in use.
  pipe.replace(pipe.find(kMarker), kMarker.size(),
               model.builtinOnly.empty() ? "no-such-option" : model.builtinOnly);
  out += pipe;
  out += "\n_pipette() {\n  local curcontext=$curcontext state line ret=1\n";
  out += "  local -A opt_args\n";
  // -s allows single-letter options to be stacked, -S stops option completion after `--`, and -C
  // lets the `->first` action work with the local curcontext.
  out += "  _arguments -s -S -C \\\n";
  for (const CompletionOption& option : model.options) out += zshSpec(option, model);
  // This spec has no trailing backslash and so ends the command. The first operand sets state
  // instead of completing, which leaves the choice between pipe and files to the test below.
  out += "    '1:pipe or file:->first' '*:file:_files' && ret=0\n";
  out += "  if [[ $state == first ]]; then\n";
  out += "    # The first operand is the pipe, unless options gave the pipes.\n";
  // The terms begin with ` || `, so the leading 0 makes the expression valid with or without them:
  // `(( 0 ))` is false, and `(( 0 || ${+opt_args[-p]} ))` is true once -p was given.
  out += "    if (( 0" + pipeGiven + " )); then\n";
  out +=
      "      _files && ret=0\n"
      "    else\n"
      "      _pipette_pipe && ret=0\n"
      "    fi\n"
      "  fi\n"
      "  return ret\n"
      "}\n\n"
      "_pipette \"$@\"\n";
  return out;
}

// --- fish ---------------------------------------------------------------------------------------

std::string fishScript(const CompletionModel& model, std::string_view banner) {
  std::string out = "# fish " + std::string(banner);
  std::string valued;
  std::string pipeGiven;
  std::string pipeAttached;  // a pattern of the options that give the pipes, value attached
  for (const CompletionOption& option : model.options) {
    // These options never take the next word as their value, so they belong in neither list.
    if (!option.takesValue || option.valueAfterEqualsOnly) continue;
    // Entries begin with a space so that the list can follow `$arg` directly in a contains test.
    std::string& list = givesPipe(option) ? pipeGiven : valued;
    if (option.letter != '\0') list += std::string(" -") + option.letter;
    list += " --" + option.name;
    if (!givesPipe(option)) continue;
    // The dot demands at least one character after the letter, so this matches `-pVALUE` and
    // leaves a bare `-p` to the contains test.
    if (option.letter != '\0') pipeAttached += std::string("|-") + option.letter + ".";
    pipeAttached += "|--" + option.name + "=";
  }
  out += "\nset -g __pipette_words " + joined(model.words) + "\n";
  out += "set -g __pipette_extra_words " + joined(model.extraWords) + "\n";
  // This text stops inside the for loop of __pipette_wants_pipe. The pieces appended after it
  // supply the rest of the loop body and the closing ends, so their order matters.
  std::string functions = R"(
# The command words that may follow the pipe in the token being completed, after its last `|`
# and the spaces after it (or at its start), each with the text before it; nothing inside a
# command's arguments; the extra words too, unless the line asks for the built-in set. With an
# argument ("key"), the pipe follows KEY= (of --set).
function __pipette_pipe_words
    set -l token (commandline -ct)
    set token (string replace -r '^[\'"]' '' -- $token)
    set -l key ''
    if set -q argv[1]
        string match -q -- "*=*" $token; or return
        set key (string replace -r -- '=.*' '=' $token)
        set token (string replace -r -- '^[^=]*=' '' $token)
    end
    set -l head (string match -r -- '^.*\|\s*' $token)
    set -l last (string replace -r -- '^.*\|\s*' '' $token)
    string match -q -- '*:*' $last; and return
    set -l in_use $__pipette_words
    contains -- --@BUILTIN_ONLY@ (commandline -opc); or set -a in_use $__pipette_extra_words
    for word in $in_use
        string match -q -- "$last*" $word; and echo "$key$head$word"
    end
end

# True when the token being completed is the pipe: no operand before it, and no option that
# gives the pipes.
function __pipette_wants_pipe
    set -l args (commandline -opc)
    set -e args[1]
    set -l skip 0
    for arg in $args
        if test $skip = 1
            set skip 0
            continue
        end
)";
  constexpr std::string_view kMarker = "@BUILTIN_ONLY@";
  // Without an option that asks for the built-in set, the extras are always in use.
  functions.replace(functions.find(kMarker), kMarker.size(),
                    model.builtinOnly.empty() ? "no-such-option" : model.builtinOnly);
  out += functions;
  out += "        if contains -- $arg" + pipeGiven + "\n            return 1\n        end\n";
  // An empty pattern would match any argument, and substr(1) throws on an empty string. Otherwise
  // it drops the leading bar, giving `^(-p.|--pipe=)`.
  if (!pipeAttached.empty()) {
    out += "        string match -q -r -- '^(" + pipeAttached.substr(1) + ")' $arg; and return 1\n";
  }
  out += "        if contains -- $arg" + valued +
         "\n            set skip 1\n            continue\n"
         "        end\n";
  // What reaches this point is neither a pipe option nor a skipped value. Other options are passed
  // over; anything else is an operand, so the pipe is no longer wanted.
  out +=
      "        string match -q -- '-?*' $arg; and continue\n        return 1\n    end\n"
      "    return 0\nend\n\n";
  // -f keeps file names out while the condition holds. Once it fails, fish falls back to its usual
  // file completion for operands.
  out += "complete -c pipette -n __pipette_wants_pipe -f -a '(__pipette_pipe_words)'\n";
  for (const CompletionOption& option : model.options) {
    std::string line = "complete -c pipette";
    if (option.letter != '\0') line += std::string(" -s ") + option.letter;
    line += " -l " + option.name;
    switch (option.completes) {
      case Completes::kFile:
        line += " -r -F";
        break;
      case Completes::kPipe:
        line += " -x -a '(__pipette_pipe_words)'";
        break;
      case Completes::kKeyPipe:
        line += " -x -a '(__pipette_pipe_words key)'";
        break;
      case Completes::kNumber:
        line += " -x -a " + quoted(joined(model.numbers));
        break;
      case Completes::kChoice:
        // No -r here, unlike the `-x` cases, which imply it: the option may stand without a value.
        line += " -f -a " + quoted(joined(option.choices));
        break;
      case Completes::kNothing:
        line += option.takesValue ? " -x" : "";
        break;
    }
    out += line + " -d " + quoted(option.summary) + "\n";
  }
  return out;
}

}  // namespace

// The second argument selects the overload in the unnamed namespace, so this does not call itself.
std::string bashScript(const CompletionModel& model) {
  return bashScript(model, kBanner);
}

std::string zshScript(const CompletionModel& model) {
  return zshScript(model, kBanner);
}

std::string fishScript(const CompletionModel& model) {
  return fishScript(model, kBanner);
}

}  // namespace pipette::tools
