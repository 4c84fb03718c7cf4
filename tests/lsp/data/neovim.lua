-- Neovim's own client on zfet --lsp, as a user sets it up (Neovim 0.8 has
-- vim.lsp.start, 0.7 only start_client): the error under its token after
-- non-ASCII text, an edit that clears it, a new error as a line is typed,
-- hover and definition. Each thing seen becomes a line of ZFET_OUTPUT.
local out = io.open(os.getenv("ZFET_OUTPUT"), "w")
local function say(text)
  out:write(text, "\n")
  out:flush()
end

vim.g.do_filetype_lua = 1
vim.filetype.add({ extension = { zfet = "zfet" } })
local cmd = { os.getenv("ZFET"), "--lsp" }
vim.api.nvim_create_autocmd("FileType", { pattern = "zfet", callback = function()
  if vim.lsp.start then
    vim.lsp.start({ name = "zfet", cmd = cmd })
  else
    vim.lsp.buf_attach_client(0, vim.lsp.start_client({ name = "zfet", cmd = cmd }))
  end
end })

-- Neovim gives columns in bytes: the text under a mark shows where it is.
local function marks()
  for _, d in ipairs(vim.diagnostic.get(0)) do
    local line = vim.api.nvim_buf_get_lines(0, d.lnum, d.lnum + 1, false)[1]
    say(string.format("mark on line %d under '%s': %s", d.lnum + 1,
                      line:sub(d.col + 1, d.end_col), d.message))
  end
end

local function ask(method, line, character)
  local answers = vim.lsp.buf_request_sync(0, method, {
    textDocument = vim.lsp.util.make_text_document_params(),
    position = { line = line, character = character },
  }, 20000)
  for _, a in pairs(answers or {}) do
    return a.result
  end
end

local function run()
  say("filetype " .. vim.bo.filetype)
  vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 20)
  marks()

  -- What is marked becomes 1.
  local d = vim.diagnostic.get(0)[1]
  if not d then return end
  vim.api.nvim_buf_set_text(0, d.lnum, d.col, d.end_lnum, d.end_col, { "1" })
  vim.wait(20000, function() return #vim.diagnostic.get(0) == 0 end, 20)
  say("after the edit: " .. #vim.diagnostic.get(0) .. " marks")

  vim.api.nvim_buf_set_lines(0, 3, 3, false, { "w = \"\xc3\xa9\xc3\xa9\" + oops;" })
  vim.wait(20000, function() return #vim.diagnostic.get(0) > 0 end, 20)
  marks()

  local hover = ask("textDocument/hover", 2, 11)
  say("hover on pi: " .. (hover and hover.contents.value:gsub("\n", " ") or "none"))
  hover = ask("textDocument/hover", 0, 1)
  say("hover on total: " .. (hover and hover.contents.value:gsub("\n", " ") or "none"))
  local place = ask("textDocument/definition", 0, 9)
  if place then
    say(string.format("area is defined on line %d, characters %d to %d", place.range.start.line + 1,
                      place.range.start.character, place.range["end"].character))
  end
end

vim.defer_fn(function()
  local ok, fault = pcall(run)
  if not ok then say("fault: " .. tostring(fault)) end
  vim.cmd("qa!")
end, 10)
