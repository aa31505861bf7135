-- Drives aliascheck --lsp from Neovim's own LSP client (nvim --headless):
-- diagnostics at their lines, columns and IDs, a quick fix and "fix all"
-- applied and saved, hover and go to definition. Paths come from the
-- environment: ALIASCHECK (the program), BROKEN (a file to fix in place),
-- SMALL (a file to hover in). Ends Neovim with status 0 when all passed.
local aliascheck = os.getenv('ALIASCHECK')
local broken = os.getenv('BROKEN')
local small = os.getenv('SMALL')
local timeout = 5000
local failures = 0

local function say(text) io.stdout:write(text .. '\n') end

local function check(ok, what)
  if not ok then
    failures = failures + 1
    say('FAIL: ' .. what)
  end
end

local exit_code = nil
local client_id = vim.lsp.start_client({
  name = 'aliascheck',
  cmd = { aliascheck, '--lsp' },
  root_dir = vim.fn.fnamemodify(broken, ':h'),
  on_exit = function(code) exit_code = code end,
})
assert(client_id, 'the server did not start')

local function open(path)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  local buffer = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buffer, client_id)
  return buffer
end

local function client() return vim.lsp.get_client_by_id(client_id) end

local function request(method, params, buffer)
  local answer, err = client().request_sync(method, params, timeout, buffer)
  assert(answer, method .. ': no answer: ' .. tostring(err))
  assert(not answer.err, method .. ': ' .. vim.inspect(answer.err))
  return answer.result
end

-- Waits for the diagnostics of the buffer's text as it is now.
local function diagnostics_after(buffer, changed)
  check(vim.wait(timeout, function() return changed() end, 10), 'diagnostics came in time')
  local found = vim.diagnostic.get(buffer)
  table.sort(found, function(a, b)
    if a.lnum ~= b.lnum then return a.lnum < b.lnum end
    return a.col < b.col
  end)
  return found
end

local function text_document(buffer) return { uri = vim.uri_from_bufnr(buffer) } end

local function code_actions(buffer, diagnostic, only)
  local params = {
    textDocument = text_document(buffer),
    range = {
      start = { line = diagnostic.lnum, character = 0 },
      ['end'] = { line = diagnostic.lnum, character = 0 },
    },
    context = { diagnostics = {}, only = only },
  }
  return request('textDocument/codeAction', params, buffer)
end

local ok, problem = pcall(function()
  -- Diagnostics where the command line's JSON puts them (its columns in
  -- bytes, as Neovim keeps them once it has turned the server's UTF-16
  -- positions back), with the IDs the file is known to have.
  local buffer = open(broken)
  local published = 0
  vim.api.nvim_create_autocmd('DiagnosticChanged', {
    buffer = buffer,
    callback = function() published = published + 1 end,
  })
  local found = diagnostics_after(buffer, function() return #vim.diagnostic.get(buffer) > 0 end)
  local report = vim.json.decode(vim.fn.system({ aliascheck, '-f', 'json', broken }))
  local expected = report.files[1].findings
  check(#found == #expected, ('%d diagnostics, %d findings'):format(#found, #expected))
  local ids = {}
  for i, finding in ipairs(expected) do
    local got = found[i] or {}
    check(got.lnum == finding.line - 1 and got.col == finding.column - 1 and
      got.end_col == finding.endColumn - 1 and got.code == finding.id,
      ('finding %d: %s at %d:%d-%d, got %s at %s:%s-%s'):format(i, finding.id, finding.line,
        finding.column, finding.endColumn, tostring(got.code), tostring(got.lnum),
        tostring(got.col), tostring(got.end_col)))
    ids[#ids + 1] = got.code
  end
  check(table.concat(ids, ' ') ==
    'blanks-dropped blanks-dropped comment-in-token blanks-dropped duplicate-name',
    'IDs: ' .. table.concat(ids, ' '))
  local related = found[5] and found[5].user_data and found[5].user_data.lsp.relatedInformation
  check(related and related[1].location.range.start.line == 3, 'the first definition is related')

  -- A quick fix for the first finding: that finding goes, the others stay.
  local actions = code_actions(buffer, found[1], { 'quickfix' })
  check(#actions == 1 and actions[1].kind == 'quickfix' and actions[1].isPreferred,
    'one preferred quick fix on line 2')
  published = 0
  vim.lsp.util.apply_workspace_edit(actions[1].edit, client().offset_encoding)
  check(vim.api.nvim_buf_get_lines(buffer, 1, 2, true)[1] == 'staff: jürgen, ann\\ bob, \\ops',
    'the quick fix wrote ann\\ bob: ' .. vim.api.nvim_buf_get_lines(buffer, 1, 2, true)[1])
  found = diagnostics_after(buffer, function() return published > 0 end)
  check(#found == #expected - 1, #found .. ' diagnostics after the quick fix')

  -- Fix all: every fix left, then saved.
  actions = code_actions(buffer, found[1], { 'source.fixAll' })
  check(#actions == 1 and actions[1].kind == 'source.fixAll', 'one fix-all action')
  published = 0
  vim.lsp.util.apply_workspace_edit(actions[1].edit, client().offset_encoding)
  found = diagnostics_after(buffer, function() return published > 0 end)
  check(#found == 1 and found[1].code == 'duplicate-name', 'only what has no fix is left')
  vim.cmd('write')

  -- Hover and go to definition on a member that names an alias.
  local hovered = open(small)
  diagnostics_after(hovered, function() return true end)
  local at = { textDocument = text_document(hovered), position = { line = 0, character = 13 } }
  local hover = request('textDocument/hover', at, hovered)
  check(hover and hover.contents.value:find('ops: bob, carl', 1, true) ~= nil,
    'hover shows the members of ops: ' .. vim.inspect(hover))
  local definition = request('textDocument/definition', at, hovered)
  check(definition and definition.range.start.line == 1 and definition.range.start.character == 0,
    'definition of ops on line 2: ' .. vim.inspect(definition))
  local symbols = request('textDocument/documentSymbol', { textDocument = text_document(hovered) },
    hovered)
  check(#symbols == 2 and symbols[1].name == 'staff' and symbols[2].name == 'ops', 'symbols')
end)
check(ok, 'the script ran through: ' .. tostring(problem))

vim.lsp.stop_client(client_id)
check(vim.wait(timeout, function() return exit_code ~= nil end, 10), 'the server exited')
check(exit_code == 0, 'the server exited with 0 after shutdown: ' .. tostring(exit_code))
say(failures == 0 and 'nvim client: all passed' or ('nvim client: %d failed'):format(failures))
vim.cmd(failures == 0 and 'qall!' or 'cquit! 1')
