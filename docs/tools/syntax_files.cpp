// The syntax definitions. The token rules are the lexer's:
// - a comment starts with #; #{ starts a block comment that ends at }# and
//   nests, any other # runs to the end of the line;
// - a number starts with a digit (or a dot and a digit) and runs over digits,
//   dots and underscores, and over letters too after 0b, 0o or 0x; a number
//   written right before i (2i) reads as a complex number;
// - texts are "..." and characters '...', a backslash escaping the next
//   character (\t, \r, \n, \uXXXX, \UXXXXXXXX, \ and one to three digits);
//   both may run over several lines;
// - \zfet{ opens an inner container;
// - everything else comes from the vocabulary: the keywords, constants,
//   built-in functions and operators of the ID table, the keywords of the
//   definition texts and the outsiders of the reference's entries.
#include "docs/tools/syntax_files.h"

namespace zfet::reference {

namespace {

// Goes into the head of every generated file. One of them puts it in an XML comment, so it must
// not contain two hyphens in a row.
const char* const NOTE = "Made by zfet-docgen from the engine's ID table and docs/reference/*.txt";

// Lines of "prefix word word ..." no longer than about 100 characters.
std::string word_lines(const std::string& prefix, const std::vector<std::string>& words) {
    // Every line repeats the prefix, because a Vim command ends with its line; repeated commands
    // for one group add up. An empty list gives no line at all, and thus no command without words.
    std::string out, current;
    for (const std::string& w : words) {
        // The test counts the blank before the word: a line of 95 takes a word of 4 (95 + 4 + 1 =
        // 100) but not one of 5.
        if (!current.empty() && current.size() + w.size() + 1 > 100) {
            out += current + "\n";
            current.clear();
        }
        current += (current.empty() ? prefix : std::string()) + " " + w;
    }
    if (!current.empty()) out += current + "\n";
    return out;
}

// An alternation of literal texts for PCRE and Oniguruma.
std::string regex_alternation(const std::vector<std::string>& texts) {
    // The order of the texts is kept, and these engines take the first alternative that fits. A
    // longer operator must therefore come before its own beginning in the list: with < ahead of
    // <=, the = would be matched separately.
    std::string out;
    for (const std::string& t : texts) {
        if (!out.empty()) out += "|";
        for (char c : t) {
            // Escapes the characters with a meaning in patterns, so "+=" becomes "\+=". The
            // brackets are among them, which lets textmate_grammar() use the result inside a
            // character class too.
            if (std::string("\\^$.|?*+()[]{}/").find(c) != std::string::npos) out += '\\';
            out += c;
        }
    }
    return out;
}

// Works character by character, so the & of an entity it has just written is not escaped again.
// The apostrophe can stay, since the attributes filled from here stand in double quotes.
std::string xml(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Adds the surrounding quotes itself. Patterns pass through here as well, so their backslashes are
// doubled: \b is written as \\b. Other characters go out unchanged, so the text must not hold
// control characters.
std::string json(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Joined with bars in this order by the two functions that use them. Were the plain number first,
// 0x1F would match as 0 and leave x1F over. The i counts only where the word ends, so 2i matches
// whole but 2in only as 2. The lookbehind keeps the .5 of a.5 from being a number.
const char* const NUMBER_PATTERNS[] = {
    // PCRE and Oniguruma: the prefixed numbers first, as the lexer reads
    // letters only after them.
    "\\b0[box][0-9A-Za-z_.]*",
    "\\b[0-9][0-9_.]*(?:i\\b)?",
    "(?<![0-9A-Za-z_])\\.[0-9][0-9_.]*",
};
const char* const ESCAPE_PATTERN = "\\\\(?:u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|[0-9]{1,3}|.)";

} // namespace

// Builds the file from the vocabulary's lists and fixed rules. The order of the commands matters:
// among matches and regions that start at the same place Vim prefers the one defined last, and
// keywords come before both.
std::string vim_syntax(const Vocabulary& v) {
    // After \V only the backslash is special in a Vim pattern, so operators such as * or . need no
    // escaping. They are joined with \|, where the first alternative that fits wins, so their
    // order in the vocabulary counts here too.
    std::string operators = "\\V";
    for (std::size_t i = 0; i < v.operators.size(); ++i)
        operators += (i ? "\\|" : "") + v.operators[i];
    // These go inside a [...] collection, which an unescaped ] would close too early.
    std::string delimiters;
    for (const std::string& d : v.delimiters)
        delimiters += (d == "]" ? "\\" : "") + d;
    std::string out =
        std::string("\" Vim syntax file\n") +
        "\" Language: zfet (Zendravoxil Function Expression Text, *.zfet and *.zodt)\n" + "\" " +
        NOTE + ".\n" +
        "if exists(\"b:current_syntax\")\n"
        "  finish\n"
        "endif\n"
        "scriptencoding utf-8\n"
        "syntax case match\n\n";
    out += word_lines("syntax keyword zfetKeyword", v.keywords);
    // \ze ends the match before the brace: the brace must be there, but it is not coloured as part
    // of the keyword.
    out += "syntax match zfetKeyword \"\\\\zfet\\ze{\"\n";
    out += word_lines("syntax keyword zfetConstant", v.constants);
    out += word_lines("syntax keyword zfetFunction", v.functions);
    out += word_lines("syntax keyword zfetOutsider", v.outsiders);
    // Operators and delimiters are defined ahead of the numbers, texts and comments, so that those
    // win where they start with the same character, as .5 does with a dot.
    out += "syntax match zfetOperator \"" + operators + "\"\n";
    out += "syntax match zfetDelimiter \"[" + delimiters + "]\"\n";
    // The last of several matches at one place wins: the prefixed numbers
    // after the plain ones.
    out +=
        "syntax match zfetNumber \"\\.\\d[0-9_.]*\"\n"
        "syntax match zfetNumber \"\\<\\d[0-9_.]*\\%(i\\>\\)\\=\"\n"
        "syntax match zfetNumber \"\\<0[box][0-9A-Za-z_.]*\"\n"
        "syntax match zfetEscape contained \"\\\\\\%(u\\x\\{4}\\|U\\x\\{8}\\|\\d\\{1,3}\\|.\\)\"\n"
        "syntax region zfetString start=+\"+ skip=+\\\\.+ end=+\"+ contains=zfetEscape\n"
        "syntax region zfetCharacter start=+'+ skip=+\\\\.+ end=+'+ contains=zfetEscape\n"
        // A block comment holds only block comments: with the line comments
        // in one group, a # inside it would run to the end of its line.
        "syntax match zfetLineComment \"#\\%({\\)\\@!.*$\" contains=@Spell\n"
        "syntax region zfetBlockComment start=\"#{\" end=\"}#\" "
        "contains=zfetBlockComment,@Spell\n\n"
        "highlight default link zfetKeyword Keyword\n"
        "highlight default link zfetConstant Constant\n"
        "highlight default link zfetFunction Function\n"
        "highlight default link zfetOutsider Identifier\n"
        "highlight default link zfetOperator Operator\n"
        "highlight default link zfetDelimiter Delimiter\n"
        "highlight default link zfetNumber Number\n"
        "highlight default link zfetEscape SpecialChar\n"
        "highlight default link zfetString String\n"
        "highlight default link zfetCharacter Character\n"
        "highlight default link zfetLineComment Comment\n"
        "highlight default link zfetBlockComment Comment\n\n"
        "let b:current_syntax = \"zfet\"\n";
    return out;
}

// Both spellings of the endings are listed, as Vim's file patterns can be case-sensitive.
// setfiletype leaves a type alone that has already been set during the same detection.
std::string vim_ftdetect() {
    return std::string("\" Vim file type detection for zfet\n") + "\" " + NOTE + ".\n" +
           "autocmd BufRead,BufNewFile *.zfet,*.zodt,*.ZFET,*.ZODT setfiletype zfet\n";
}

// Writes a definition for KDE's syntax highlighting: the word lists, the contexts with their
// rules, then the styles. The parts refer to one another by name, so a list, context or attribute
// must be renamed everywhere at once.
std::string ksyntax_definition(const Vocabulary& v) {
    // Makes one named word list; the keyword rules below look the lists up by this name.
    auto list = [](const char* name, const std::vector<std::string>& words) {
        std::string out = std::string("    <list name=\"") + name + "\">\n";
        for (const std::string& w : words)
            out += "      <item>" + xml(w) + "</item>\n";
        return out + "    </list>\n";
    };
    // AnyChar takes a plain set of characters, not a pattern, so the delimiters need XML escaping
    // but no regex escaping.
    std::string delimiters;
    for (const std::string& d : v.delimiters)
        delimiters += d;
    std::string numbers;
    for (const char* p : NUMBER_PATTERNS)
        numbers += std::string(numbers.empty() ? "" : "|") + p;
    std::string out =
        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + "<!DOCTYPE language>\n" +
        "<!-- " + NOTE + ". -->\n" +
        "<language name=\"zfet\" section=\"Scientific\" version=\"1\" kateversion=\"5.0\"\n"
        "          extensions=\"*.zfet;*.zodt;*.ZFET;*.ZODT\" "
        "mimetype=\"text/x-zfet;text/x-zodt\"\n"
        "          license=\"GPL-3.0-or-later\" author=\"zfet\">\n"
        "  <highlighting>\n";
    // The lists have to stand before the contexts, as the format wants them in this order within
    // the highlighting element.
    out += list("keywords", v.keywords) + list("constants", v.constants) +
           list("functions", v.functions) + list("outsiders", v.outsiders);
    // Rules are tried from top to bottom and the first that fits wins. So #{ is tested before #,
    // or a block comment would start as a line comment, and numbers before operators. In the text
    // contexts the escape comes before the closing quote, so \" does not end the text.
    // BlockComment enters itself at #{ and }# leaves one level, which gives the nesting. With
    // #stay a context goes on over the end of the line; LineComment leaves it there.
    out += "    <contexts>\n"
           "      <context name=\"Normal\" attribute=\"Normal Text\" lineEndContext=\"#stay\">\n"
           "        <Detect2Chars attribute=\"Comment\" context=\"BlockComment\" char=\"#\" "
           "char1=\"{\" beginRegion=\"Comment\"/>\n"
           "        <DetectChar attribute=\"Comment\" context=\"LineComment\" char=\"#\"/>\n"
           "        <DetectChar attribute=\"String\" context=\"String\" char=\"&quot;\"/>\n"
           "        <DetectChar attribute=\"Character\" context=\"Character\" char=\"'\"/>\n"
           "        <RegExpr attribute=\"Keyword\" String=\"\\\\zfet(?=\\{)\"/>\n"
           "        <keyword attribute=\"Keyword\" String=\"keywords\"/>\n"
           "        <keyword attribute=\"Constant\" String=\"constants\"/>\n"
           "        <keyword attribute=\"Function\" String=\"functions\"/>\n"
           "        <keyword attribute=\"Outsider\" String=\"outsiders\"/>\n"
           "        <RegExpr attribute=\"Number\" String=\"" +
           xml(numbers) +
           "\"/>\n"
           "        <RegExpr attribute=\"Operator\" String=\"" +
           xml(regex_alternation(v.operators)) +
           "\"/>\n"
           "        <AnyChar attribute=\"Delimiter\" String=\"" +
           xml(delimiters) +
           "\"/>\n"
           "      </context>\n"
           "      <context name=\"LineComment\" attribute=\"Comment\" lineEndContext=\"#pop\"/>\n"
           "      <context name=\"BlockComment\" attribute=\"Comment\" lineEndContext=\"#stay\">\n"
           "        <Detect2Chars attribute=\"Comment\" context=\"BlockComment\" char=\"#\" "
           "char1=\"{\" beginRegion=\"Comment\"/>\n"
           "        <Detect2Chars attribute=\"Comment\" context=\"#pop\" char=\"}\" char1=\"#\" "
           "endRegion=\"Comment\"/>\n"
           "      </context>\n"
           "      <context name=\"String\" attribute=\"String\" lineEndContext=\"#stay\">\n"
           "        <RegExpr attribute=\"Escape\" String=\"" +
           xml(ESCAPE_PATTERN) +
           "\"/>\n"
           "        <DetectChar attribute=\"String\" context=\"#pop\" char=\"&quot;\"/>\n"
           "      </context>\n"
           "      <context name=\"Character\" attribute=\"Character\" lineEndContext=\"#stay\">\n"
           "        <RegExpr attribute=\"Escape\" String=\"" +
           xml(ESCAPE_PATTERN) +
           "\"/>\n"
           "        <DetectChar attribute=\"Character\" context=\"#pop\" char=\"'\"/>\n"
           "      </context>\n"
           "    </contexts>\n"
           "    <itemDatas>\n"
           "      <itemData name=\"Normal Text\" defStyleNum=\"dsNormal\"/>\n"
           "      <itemData name=\"Keyword\" defStyleNum=\"dsKeyword\"/>\n"
           "      <itemData name=\"Constant\" defStyleNum=\"dsConstant\"/>\n"
           "      <itemData name=\"Function\" defStyleNum=\"dsFunction\"/>\n"
           "      <itemData name=\"Outsider\" defStyleNum=\"dsVariable\"/>\n"
           "      <itemData name=\"Number\" defStyleNum=\"dsDecVal\"/>\n"
           "      <itemData name=\"Operator\" defStyleNum=\"dsOperator\"/>\n"
           "      <itemData name=\"Delimiter\" defStyleNum=\"dsNormal\"/>\n"
           "      <itemData name=\"String\" defStyleNum=\"dsString\"/>\n"
           "      <itemData name=\"Character\" defStyleNum=\"dsChar\"/>\n"
           "      <itemData name=\"Escape\" defStyleNum=\"dsSpecialChar\"/>\n"
           "      <itemData name=\"Comment\" defStyleNum=\"dsComment\"/>\n"
           "    </itemDatas>\n"
           "  </highlighting>\n"
           "  <general>\n"
           "    <comments>\n"
           "      <comment name=\"singleLine\" start=\"#\"/>\n"
           "      <comment name=\"multiLine\" start=\"#{\" end=\"}#\" region=\"Comment\"/>\n"
           "    </comments>\n"
           // A backslash belongs to a word (\zfet); the quotes, # and the
           // bullet end one.
           "    <keywords casesensitive=\"1\" weakDeliminator=\"\\\" "
           "additionalDeliminator=\"&quot;'#@$`\u2022\"/>\n"
           "  </general>\n"
           "</language>\n";
    return out;
}

// Writes the grammar as JSON text by hand: a list of includes that fixes the order of the rules,
// then the repository with the rules themselves.
std::string textmate_grammar(const Vocabulary& v) {
    // The group makes both word boundaries hold for the entire alternation. In \bmax|min\b they
    // would bind to one word each, and the max in maximum would match.
    auto words = [](const std::vector<std::string>& list) {
        return "\\b(?:" + regex_alternation(list) + ")\\b";
    };
    // Makes a rule of a single match without a comma after it. The callers add the comma, since
    // JSON allows none after the last rule.
    auto rule = [](const std::string& name, const std::string& scope, const std::string& match) {
        return "    " + json(name) + ": { \"name\": " + json(scope) +
               ", \"match\": " + json(match) + " }";
    };
    std::string numbers;
    for (const char* p : NUMBER_PATTERNS)
        numbers += std::string(numbers.empty() ? "" : "|") + p;
    std::string delimiters;
    for (const std::string& d : v.delimiters)
        delimiters += d;
    std::string out = "{\n"
                      "  \"$comment\": " +
                      json(std::string(NOTE) + ".") +
                      ",\n"
                      "  \"name\": \"zfet\",\n"
                      "  \"scopeName\": \"source.zfet\",\n"
                      "  \"fileTypes\": [\"zfet\", \"zodt\", \"ZFET\", \"ZODT\"],\n"
                      "  \"patterns\": [\n";
    // Where several rules match at the same place, the one listed first wins; so comments and
    // texts come first, and numbers before operators. Each name must be a key of the repository
    // below. The escape rule is absent because it applies only inside texts and characters, which
    // include it themselves.
    const char* order[] = {"block-comment", "line-comment", "string",   "character",
                           "container",     "keyword",      "constant", "function",
                           "outsider",      "number",       "operator", "delimiter"};
    for (std::size_t i = 0; i < std::size(order); ++i)
        out += std::string("    { \"include\": \"#") + order[i] + "\" }" +
               (i + 1 < std::size(order) ? ",\n" : "\n");
    out += "  ],\n  \"repository\": {\n";
    // The rule includes itself and nothing else, so block comments nest and a lone # inside one
    // has no effect.
    out += "    \"block-comment\": { \"name\": \"comment.block.zfet\", \"begin\": \"#\\\\{\", "
           "\"end\": \"\\\\}#\", \"patterns\": [{ \"include\": \"#block-comment\" }] },\n";
    // The lookahead leaves #{ to the block comment.
    out += rule("line-comment", "comment.line.number-sign.zfet", "#(?!\\{).*$") + ",\n";
    // The escape pattern takes the backslash together with the next character, so the quote in \"
    // is used up before it could end the text.
    out += "    \"string\": { \"name\": \"string.quoted.double.zfet\", \"begin\": \"\\\"\", "
           "\"end\": \"\\\"\", \"patterns\": [{ \"include\": \"#escape\" }] },\n";
    out += "    \"character\": { \"name\": \"string.quoted.single.zfet\", \"begin\": \"'\", "
           "\"end\": \"'\", \"patterns\": [{ \"include\": \"#escape\" }] },\n";
    out += rule("escape", "constant.character.escape.zfet", ESCAPE_PATTERN) + ",\n";
    // The brace is looked at but not taken, so it remains for the delimiter rule.
    out += rule("container", "keyword.other.container.zfet", "\\\\zfet(?=\\{)") + ",\n";
    out += rule("keyword", "keyword.other.zfet", words(v.keywords)) + ",\n";
    out += rule("constant", "constant.language.zfet", words(v.constants)) + ",\n";
    out += rule("function", "support.function.zfet", words(v.functions)) + ",\n";
    out += rule("outsider", "variable.language.zfet", words(v.outsiders)) + ",\n";
    out += rule("number", "constant.numeric.zfet", numbers) + ",\n";
    out += rule("operator", "keyword.operator.zfet", regex_alternation(v.operators)) + ",\n";
    // All delimiters are passed as a single text, so they are escaped but get no bars between
    // them: ()[] becomes [\(\)\[\]]. As the last rule it ends without a comma.
    out +=
        rule("delimiter", "punctuation.zfet", "[" + regex_alternation({delimiters}) + "]") + "\n";
    out += "  }\n}\n";
    return out;
}

} // namespace zfet::reference
