//! The crossing into the C++ core: one `velmora_expand` call per expansion.
//!
//! The input stream is flattened once into the buffer format of
//! `core/abi/codec.h`; every input tree is kept, in pre-order from index 1,
//! so that the core's output can refer to it (an "input tree" record is
//! answered with a clone of the compiler's own tree, a span reference with
//! that tree's span, and a text group with the compiler's own lexing of
//! its text). The output buffer is rebuilt once into a stream. Both
//! walks keep an explicit stack, so nesting depth costs no native stack.

use std::fmt::Write as _;

use proc_macro::{Delimiter, Group, Ident, Literal, Punct, Spacing, Span, TokenStream, TokenTree};

#[repr(C)]
#[derive(Clone, Copy)]
struct VelmoraBuffer {
    data: *mut u8,
    len: usize,
}

extern "C" {
    fn velmora_expand(
        macro_id: u32,
        input: *const u8,
        input_len: usize,
        output: *mut VelmoraBuffer,
    ) -> i32;
    fn velmora_buffer_free(buffer: VelmoraBuffer);
}

const STATUS_OK: i32 = 0;
const STATUS_FAULT: i32 = 1;

/// `VelmoraSpanResolution`: a span that names input tree k resolves names as
/// that tree does, or as the call site does, located at the tree.
const SPAN_TREE: u8 = 0;
const SPAN_CALL_SITE_AT: u8 = 1;

const MAGIC: u32 = 0x4254_4d56; // "VMTB"
const VERSION: u32 = 1;
const HEADER_LEN: usize = 20;
const RECORD_LEN: usize = 16;

const KIND_IDENT: u8 = 0;
const KIND_PUNCT: u8 = 1;
const KIND_LITERAL: u8 = 2;
const KIND_GROUP_OPEN: u8 = 3;
const KIND_GROUP_CLOSE: u8 = 4;
const KIND_INPUT_TREE: u8 = 5;
const KIND_TEXT_GROUP: u8 = 6;

/// The macro identifiers of `core/abi/velmora_core.h`, which states the
/// ABI; the constants above and this enum mirror it (see the test below).
#[derive(Clone, Copy)]
pub enum Macro {
    Join = 0,
    TryJoin = 1,
    Select = 2,
    SelectBiased = 3,
    Test = 4,
    StreamSelect = 5,
}

/// Expands one invocation: `streams` are the macro's input (for the
/// attribute: its arguments, then the item).
pub fn expand<const N: usize>(id: Macro, streams: [TokenStream; N]) -> TokenStream {
    let mut input = Input::new(N);
    for stream in streams {
        input.flatten(stream);
    }
    let buffer = input.finish();

    let mut raw = VelmoraBuffer {
        data: std::ptr::null_mut(),
        len: 0,
    };
    // SAFETY: the input pointer and length describe `buffer`, which outlives
    // the call; `raw` is a valid place for the core to write its output to.
    let status = unsafe {
        velmora_expand(
            id as u32,
            buffer.bytes.as_ptr(),
            buffer.bytes.len(),
            &mut raw,
        )
    };
    drop(buffer.bytes);
    let output = Output(raw);
    match status {
        STATUS_OK => rebuild(output.bytes(), &buffer.trees),
        STATUS_FAULT => {
            let message = String::from_utf8_lossy(output.bytes()).into_owned();
            drop(output);
            internal_error(if message.is_empty() {
                "the core reported a fault without a message"
            } else {
                &message
            })
        }
        other => internal_error(&format!("the core returned the unknown status {other}")),
    }
}

fn internal_error(message: &str) -> ! {
    panic!("velmora-macro internal error: {message}")
}

/// The buffer the core allocated; freed on every path, unwinding included.
struct Output(VelmoraBuffer);

impl Output {
    fn bytes(&self) -> &[u8] {
        if self.0.data.is_null() {
            &[]
        } else {
            // SAFETY: the core hands over `len` initialised bytes at `data`,
            // valid until `velmora_buffer_free`.
            unsafe { std::slice::from_raw_parts(self.0.data, self.0.len) }
        }
    }
}

impl Drop for Output {
    fn drop(&mut self) {
        // SAFETY: the buffer came from `velmora_expand` and is freed once.
        unsafe { velmora_buffer_free(self.0) }
    }
}

/// The input buffer being written: the records as words and the text arena,
/// put together behind the header at the end.
struct Input {
    /// How many records each stream has.
    stream_records: Vec<u32>,
    records: Vec<[u32; 4]>,
    text: String,
    trees: Vec<TokenTree>,
}

struct EncodedInput {
    bytes: Vec<u8>,
    trees: Vec<TokenTree>,
}

impl Input {
    fn new(streams: usize) -> Input {
        Input {
            stream_records: Vec::with_capacity(streams),
            records: Vec::with_capacity(64),
            text: String::with_capacity(256),
            trees: Vec::with_capacity(64),
        }
    }

    fn record(&mut self, kind: u8, flag: u8, a: u32, b: u32) {
        self.records
            .push([u32::from(kind) | u32::from(flag) << 8, 0, a, b]);
    }

    /// Appends the record of a tree whose text was written to the arena
    /// from `start` on; an identifier written as `r#name` is recorded raw,
    /// without the prefix.
    // The offset and length fit a u32 whenever the whole arena does, which
    // `finish` checks before the buffer is used.
    fn text_record(&mut self, kind: u8, start: usize) {
        let text = self.text.as_bytes();
        let raw = kind == KIND_IDENT
            && text.len() > start + 2
            && text[start] == b'r'
            && text[start + 1] == b'#';
        let offset = if raw { start + 2 } else { start };
        let len = text.len() - offset;
        self.record(kind, u8::from(raw), offset as u32, len as u32);
    }

    /// Writes one stream's records in pre-order.
    fn flatten(&mut self, stream: TokenStream) {
        let first = self.records.len();
        // The trees being read, and the groups' around them, innermost last.
        let mut trees = stream.into_iter();
        let mut outer = Vec::new();
        loop {
            let Some(tree) = trees.next() else {
                match outer.pop() {
                    Some(parent) => trees = parent,
                    None => break,
                }
                self.record(KIND_GROUP_CLOSE, 0, 0, 0);
                continue;
            };
            let start = self.text.len();
            match &tree {
                TokenTree::Ident(ident) => {
                    write!(self.text, "{ident}").expect("writes to a String");
                    self.text_record(KIND_IDENT, start);
                }
                TokenTree::Literal(lit) => {
                    write!(self.text, "{lit}").expect("writes to a String");
                    self.text_record(KIND_LITERAL, start);
                }
                TokenTree::Punct(punct) => {
                    let joint = u8::from(punct.spacing() == Spacing::Joint);
                    self.record(KIND_PUNCT, joint, u32::from(punct.as_char()), 0);
                }
                TokenTree::Group(group) => {
                    self.record(KIND_GROUP_OPEN, delimiter_code(group.delimiter()), 0, 0);
                    outer.push(std::mem::replace(&mut trees, group.stream().into_iter()));
                }
            }
            self.trees.push(tree);
        }
        let count = self.records.len() - first;
        self.stream_records.push(to_u32(count));
    }

    fn finish(self) -> EncodedInput {
        let header = [
            MAGIC,
            VERSION,
            to_u32(self.stream_records.len()),
            to_u32(self.records.len()),
            to_u32(self.text.len()),
        ];
        let mut bytes = Vec::with_capacity(
            HEADER_LEN
                + 4 * self.stream_records.len()
                + RECORD_LEN * self.records.len()
                + self.text.len(),
        );
        for word in header.iter().chain(&self.stream_records) {
            bytes.extend_from_slice(&word.to_le_bytes());
        }
        if cfg!(target_endian = "little") {
            // SAFETY: `[u32; 4]` has no padding, so the records are
            // `16 * len` initialised bytes, here in little-endian order.
            bytes.extend_from_slice(unsafe {
                std::slice::from_raw_parts(
                    self.records.as_ptr().cast::<u8>(),
                    RECORD_LEN * self.records.len(),
                )
            });
        } else {
            for word in self.records.iter().flatten() {
                bytes.extend_from_slice(&word.to_le_bytes());
            }
        }
        bytes.extend_from_slice(self.text.as_bytes());
        EncodedInput {
            bytes,
            trees: self.trees,
        }
    }
}

fn to_u32(n: usize) -> u32 {
    u32::try_from(n)
        .unwrap_or_else(|_| internal_error("macro input too large for the buffer format"))
}

fn delimiter_code(d: Delimiter) -> u8 {
    match d {
        Delimiter::Parenthesis => 0,
        Delimiter::Brace => 1,
        Delimiter::Bracket => 2,
        Delimiter::None => 3,
    }
}

fn delimiter_of(code: u8) -> Delimiter {
    match code {
        0 => Delimiter::Parenthesis,
        1 => Delimiter::Brace,
        2 => Delimiter::Bracket,
        3 => Delimiter::None,
        _ => internal_error(&format!("output record with the unknown delimiter {code}")),
    }
}

fn read_u32(bytes: &[u8], at: usize) -> u32 {
    u32::from_le_bytes(bytes[at..at + 4].try_into().expect("four bytes"))
}

/// The records as four little-endian u32 words each, without a copy where
/// the buffer allows (the core's buffer comes from `malloc`, so its records
/// are aligned).
fn record_words(records: &[u8]) -> std::borrow::Cow<'_, [[u32; 4]]> {
    if cfg!(target_endian = "little") && records.as_ptr().cast::<[u32; 4]>().is_aligned() {
        // SAFETY: the pointer is aligned for u32 and `len / 16` records lie
        // within `records`, which every bit pattern of u32 may occupy.
        std::borrow::Cow::Borrowed(unsafe {
            std::slice::from_raw_parts(
                records.as_ptr().cast::<[u32; 4]>(),
                records.len() / RECORD_LEN,
            )
        })
    } else {
        std::borrow::Cow::Owned(
            records
                .chunks_exact(RECORD_LEN)
                .map(|r| std::array::from_fn(|i| read_u32(r, 4 * i)))
                .collect(),
        )
    }
}

/// The spans that output records name: an input tree's own, or the call
/// site's located at it. Making the latter is a call to the compiler, and a
/// template places whole runs of tokens at one tree, so the last one made
/// is kept for the tokens after it.
struct Spans<'a> {
    trees: &'a [TokenTree],
    call_site: Span,
    /// The tree, part and span of the last placed span made.
    last_placed: Option<(u32, u8, Span)>,
}

impl<'a> Spans<'a> {
    fn new(trees: &'a [TokenTree]) -> Spans<'a> {
        Spans {
            trees,
            call_site: Span::call_site(),
            last_placed: None,
        }
    }

    /// The span of a record that names input tree `tree` (not 0, the call
    /// site, which the caller has at hand).
    // Inlined even in the dev profile, where a call costs more than the
    // body: this and `placed` run for nearly every output token.
    #[inline(always)]
    fn get(&mut self, tree: u32, part: u8, resolution: u8) -> Span {
        match resolution {
            SPAN_TREE => self.of(tree, part),
            SPAN_CALL_SITE_AT => self.placed(tree, part),
            _ => internal_error(&format!("unknown span resolution {resolution}")),
        }
    }

    /// The call site's span located at part `part` of input tree `tree`.
    #[inline(always)]
    fn placed(&mut self, tree: u32, part: u8) -> Span {
        if let Some((last_tree, last_part, span)) = self.last_placed {
            if last_tree == tree && last_part == part {
                return span;
            }
        }
        let span = self.call_site.located_at(self.of(tree, part));
        self.last_placed = Some((tree, part, span));
        span
    }

    /// Part `part` (whole, open or close delimiter) of input tree `tree`'s span.
    fn of(&self, tree: u32, part: u8) -> Span {
        let Some(t) = self.trees.get(tree as usize - 1) else {
            internal_error(&format!("span of the unknown input tree {tree}"));
        };
        match (part, t) {
            (0, t) => t.span(),
            (1, TokenTree::Group(g)) => g.span_open(),
            (2, TokenTree::Group(g)) => g.span_close(),
            (1 | 2, t) => t.span(),
            _ => internal_error(&format!("unknown span part {part}")),
        }
    }
}

/// The literal the core wrote as `source`. Lexing text is a call to the
/// compiler, so the plain decimal integers that templates write most (`0`,
/// `1`) are made here: an unsuffixed integer made from its value is the same
/// token as its text lexed.
fn literal(source: &str) -> Literal {
    // Up to 19 digits, so that the value fits a u64; no leading zero, so
    // that the value's text is `source` again.
    let plain = (1..=19).contains(&source.len())
        && source.bytes().all(|c| c.is_ascii_digit())
        && (source == "0" || !source.starts_with('0'));
    if let (true, Ok(n)) = (plain, source.parse::<u64>()) {
        return Literal::u64_unsuffixed(n);
    }
    source.parse().unwrap_or_else(|_| {
        internal_error(&format!("the core wrote the invalid literal `{source}`"))
    })
}

/// The one group that `source`, a text group of the output, spells: lexed
/// by the compiler in one call, every token at the call site.
fn text_group(source: &str) -> TokenTree {
    let mut trees = match source.parse::<TokenStream>() {
        Ok(stream) => stream.into_iter(),
        Err(_) => internal_error(&format!("the core's text group `{source}` does not lex")),
    };
    match (trees.next(), trees.next()) {
        (Some(group @ TokenTree::Group(_)), None) => group,
        _ => internal_error(&format!(
            "the core's text group `{source}` is not one group"
        )),
    }
}

/// Rebuilds the core's output buffer as a stream, at the spans it names.
fn rebuild(out: &[u8], trees: &[TokenTree]) -> TokenStream {
    if out.len() < HEADER_LEN + 4
        || read_u32(out, 0) != MAGIC
        || read_u32(out, 4) != VERSION
        || read_u32(out, 8) != 1
    {
        internal_error("the core's output buffer has a bad header");
    }
    let count = read_u32(out, 12) as usize;
    let text_len = read_u32(out, 16) as usize;
    let records_start = HEADER_LEN + 4;
    let text_start = count
        .checked_mul(RECORD_LEN)
        .and_then(|n| n.checked_add(records_start));
    if read_u32(out, HEADER_LEN) as usize != count
        || text_start.and_then(|s| s.checked_add(text_len)) != Some(out.len())
    {
        internal_error("the core's output buffer does not match its header");
    }
    let text_start = text_start.expect("checked above");
    let text = std::str::from_utf8(&out[text_start..])
        .unwrap_or_else(|_| internal_error("the core's output text is not UTF-8"));
    let records = record_words(&out[records_start..text_start]);

    let mut reader = Reader {
        records: &records,
        at: 0,
        depth: 0,
        text,
        spans: Spans::new(trees),
        call_site: Span::call_site(),
        made_at: vec![0; text.len()],
        idents: Vec::new(),
    };
    TokenStream::from_iter(GroupTrees {
        reader: &mut reader,
        hint: 0,
    })
}

/// How deep the output's groups may nest. The core writes only its
/// templates' groups as records (a group of the user's goes back whole, as
/// one record), so its output nests a few levels deep; the bound keeps a
/// faulty buffer from recursing without end.
const MAX_OUTPUT_DEPTH: usize = 256;

/// The reading of the output records, one tree at a time. A group's trees
/// are read by the iterator that builds its stream, so every tree is made
/// once and moved once, into the compiler's stream.
struct Reader<'a> {
    records: &'a [[u32; 4]],
    at: usize,
    depth: usize,
    text: &'a str,
    /// The input trees (`spans.trees`), for the records that hand one back
    /// and for the spans that name one.
    spans: Spans<'a>,
    call_site: Span,
    /// The identifiers made so far, by their text's offset (1 + index into
    /// `idents`, 0 for none): the core writes each distinct name once, and
    /// making an identifier from text goes through the interner, where a
    /// copy does not.
    made_at: Vec<u32>,
    /// Text length, raw, identifier.
    idents: Vec<(u32, bool, Ident)>,
}

/// The trees of one group, or of the whole output, as the compiler's stream
/// collects them.
struct GroupTrees<'r, 'a> {
    reader: &'r mut Reader<'a>,
    hint: usize,
}

impl Iterator for GroupTrees<'_, '_> {
    type Item = TokenTree;

    fn next(&mut self) -> Option<TokenTree> {
        self.reader.next_tree()
    }

    fn size_hint(&self) -> (usize, Option<usize>) {
        (self.hint, None)
    }
}

impl Reader<'_> {
    /// The next tree of the group being read; `None` where it closes (or
    /// the output ends).
    // This runs once per output token in the user's unoptimised dev build,
    // where every helper is a real call: it reads a record by one plain
    // index and calls out only to build the compiler's tokens.
    fn next_tree(&mut self) -> Option<TokenTree> {
        if self.at >= self.records.len() {
            if self.depth != 0 {
                internal_error("output ends inside an open group");
            }
            return None;
        }
        let [head, tree, a, b] = self.records[self.at];
        self.at += 1;
        let (kind, flag, part, resolution) = (
            (head & 0xff) as u8,
            ((head >> 8) & 0xff) as u8,
            ((head >> 16) & 0xff) as u8,
            (head >> 24) as u8,
        );
        // Most template tokens are at the call site: no call for them, and
        // a punctuation, literal or group is made there already.
        let span = if tree == 0 {
            self.call_site
        } else {
            self.spans.get(tree, part, resolution)
        };
        Some(match kind {
            KIND_IDENT => TokenTree::Ident(self.ident(flag, a, b, span)),
            KIND_LITERAL => {
                let mut lit = literal(self.text_at(a, b));
                if tree != 0 {
                    lit.set_span(span);
                }
                TokenTree::Literal(lit)
            }
            KIND_PUNCT => {
                // Punctuation is ASCII.
                if a >= 0x80 {
                    internal_error("output punctuation is not an ASCII character");
                }
                let spacing = if flag == 1 {
                    Spacing::Joint
                } else {
                    Spacing::Alone
                };
                let mut punct = Punct::new(a as u8 as char, spacing);
                if tree != 0 {
                    punct.set_span(span);
                }
                TokenTree::Punct(punct)
            }
            KIND_GROUP_OPEN => {
                self.depth += 1;
                if self.depth > MAX_OUTPUT_DEPTH {
                    internal_error("output groups nest too deeply");
                }
                // The count is a capacity only: a wrong one costs memory,
                // never a wrong stream.
                let hint = (a as usize).min(self.records.len() - self.at);
                let inner = TokenStream::from_iter(GroupTrees { reader: self, hint });
                self.depth -= 1;
                let mut group = Group::new(delimiter_of(flag), inner);
                if tree != 0 {
                    group.set_span(span);
                }
                TokenTree::Group(group)
            }
            KIND_GROUP_CLOSE => {
                if self.depth == 0 {
                    internal_error("output group close without an open group");
                }
                return None;
            }
            KIND_INPUT_TREE => {
                let Some(t) = (a as usize)
                    .checked_sub(1)
                    .and_then(|i| self.spans.trees.get(i))
                else {
                    internal_error(&format!("output refers to the unknown input tree {a}"));
                };
                t.clone()
            }
            KIND_TEXT_GROUP => text_group(self.text_at(a, b)),
            _ => internal_error(&format!("output record of the unknown kind {kind}")),
        })
    }

    /// The identifier of a record, made from its text the first time and
    /// copied after that.
    // Inlined even in the dev profile: it runs for every identifier.
    #[inline(always)]
    fn ident(&mut self, flag: u8, a: u32, b: u32, span: Span) -> Ident {
        let raw = flag == 1;
        // Indexed, not `get`: in the dev profile that is two calls fewer.
        if a as usize >= self.made_at.len() {
            internal_error("output text reference out of bounds");
        }
        let slot = self.made_at[a as usize];
        if slot != 0 {
            let (len, was_raw, ident) = &self.idents[slot as usize - 1];
            if *len == b && *was_raw == raw {
                let mut ident = ident.clone();
                ident.set_span(span);
                return ident;
            }
        }
        let text = self.text_at(a, b);
        let ident = if raw {
            Ident::new_raw(text, span)
        } else {
            Ident::new(text, span)
        };
        if slot == 0 {
            self.idents.push((b, raw, ident.clone()));
            self.made_at[a as usize] = to_u32(self.idents.len());
        }
        ident
    }

    fn text_at(&self, a: u32, b: u32) -> &str {
        // Two u32 (each below 2^32) add without overflow in usize on the
        // hosts that run the compiler.
        match self.text.get(a as usize..a as usize + b as usize) {
            Some(t) => t,
            None => internal_error("output text reference out of bounds"),
        }
    }
}

#[cfg(test)]
mod tests {
    use super::*;

    /// The value the C header gives `name`: a `#define NAME VALUE` or an
    /// enumerator `NAME = VALUE`, one of several on a line or not.
    fn header_value(name: &str) -> u64 {
        let header = include_str!("../core/abi/velmora_core.h");
        let is_word = |c: char| c.is_ascii_alphanumeric() || c == '_';
        for line in header.lines() {
            let line = line.trim();
            let value = if let Some(define) = line.strip_prefix("#define ") {
                define
                    .strip_prefix(name)
                    .filter(|rest| rest.starts_with(' '))
            } else {
                line.match_indices(name).find_map(|(at, _)| {
                    let before = line[..at].chars().next_back();
                    let rest = line[at + name.len()..].trim_start();
                    match (before.is_some_and(is_word), rest.strip_prefix('=')) {
                        (false, Some(value)) => Some(value),
                        _ => None,
                    }
                })
            };
            let Some(value) = value else { continue };
            let word = value
                .trim_start()
                .split(|c: char| !is_word(c))
                .next()
                .unwrap_or("");
            let digits = word.trim_end_matches('u');
            return match digits.strip_prefix("0x") {
                Some(hex) => u64::from_str_radix(hex, 16).unwrap(),
                None => digits.parse().unwrap(),
            };
        }
        panic!("{name} is not in velmora_core.h");
    }

    #[test]
    fn the_abi_constants_mirror_the_c_header() {
        let ours: [(&str, u64); 21] = [
            ("VELMORA_BUFFER_MAGIC", MAGIC.into()),
            ("VELMORA_BUFFER_VERSION", VERSION.into()),
            ("VELMORA_BUFFER_HEADER_SIZE", HEADER_LEN as u64),
            ("VELMORA_BUFFER_RECORD_SIZE", RECORD_LEN as u64),
            ("VELMORA_RECORD_IDENT", KIND_IDENT.into()),
            ("VELMORA_RECORD_PUNCT", KIND_PUNCT.into()),
            ("VELMORA_RECORD_LITERAL", KIND_LITERAL.into()),
            ("VELMORA_RECORD_GROUP_OPEN", KIND_GROUP_OPEN.into()),
            ("VELMORA_RECORD_GROUP_CLOSE", KIND_GROUP_CLOSE.into()),
            ("VELMORA_RECORD_INPUT_TREE", KIND_INPUT_TREE.into()),
            ("VELMORA_RECORD_TEXT_GROUP", KIND_TEXT_GROUP.into()),
            ("VELMORA_OK", STATUS_OK as u64),
            ("VELMORA_FAULT", STATUS_FAULT as u64),
            ("VELMORA_SPAN_TREE", SPAN_TREE.into()),
            ("VELMORA_SPAN_CALL_SITE_AT", SPAN_CALL_SITE_AT.into()),
            ("VELMORA_JOIN", Macro::Join as u64),
            ("VELMORA_TRY_JOIN", Macro::TryJoin as u64),
            ("VELMORA_SELECT", Macro::Select as u64),
            ("VELMORA_SELECT_BIASED", Macro::SelectBiased as u64),
            ("VELMORA_TEST", Macro::Test as u64),
            ("VELMORA_STREAM_SELECT", Macro::StreamSelect as u64),
        ];
        for (name, value) in ours {
            assert_eq!(header_value(name), value, "{name}");
        }
    }
}
