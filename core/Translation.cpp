/*
 * Finds the program's texts by key: first in the joined text of a translation file, then in a
 * table of built-in English texts. TranslatedText ties the two together, with LookupText searching
 * the file's text and BuiltInText the table. TStoredTexts keeps texts under their keys, cut to a
 * byte limit, and TextWithValue puts a value in place of a text's "%s". When a translation file is
 * missing, LanguageFallback chooses the message and the next step. The tables are constant, so the
 * free functions depend on nothing but their arguments.
 */
#include "core/Translation.h"

#include <array>
#include <utility>

#include "core/Utf8.h"

namespace {

// Short names that keep a row of kKeys on one line. The use is set row by row and does not follow
// from the key's name: FMAIN_CAP_LABEL_MOVE is a caption, while FMAIN_CAP_LABEL_WRITING is stored
// although it has CAP in its name too.
constexpr TTextUse C = TTextUse::Caption;
// A new key needs a row in kKeys with one of these two uses. If existing translation files lack
// the key, it also needs a pair in kBuiltIn with exactly the same spelling, because BuiltInText
// compares whole names; without a match the text comes out empty. Both tables have their length
// written in the type, which has to grow with them.
constexpr TTextUse S = TTextUse::Stored;

// The loader applies the keys in this order; a translation file lists them in
// an order where no key stands behind a longer key that begins with it.
constexpr std::array<TTranslationKey, 298> kKeys{{
    // Message box titles.
    {"GLOBAL_MSG_TITLE_WARINING", S},
    {"GLOBAL_MSG_TITLE_ERROR", S},
    // Create-server dialog.
    {"FCREATE_CAP_FORM", C},
    {"FCREATE_CAP_GROUPBOX_CREATE", C},
    {"FCREATE_CAP_LABEL_NICK", C},
    {"FCREATE_CAP_LABEL_PORT", C},
    {"FCREATE_CAP_BUTTON_CREATE", C},
    {"FCREATE_CAP_BUTTON_CANCEL", C},
    {"FCREATE_CAP_LABEL_INFO", C},
    {"FCREATE_MSG_BAD_NICK", S},
    {"FCREATE_MSG_BAD_PORT", S},
    {"FCREATE_MSG_NO_SERVER", S},
    {"FCREATE_CHAT_CONNECTION_OK", S},
    // Join dialog.
    {"FJOIN_CAP_FORM", C},
    {"FJOIN_CAP_GROUPBOX_JOIN", C},
    {"FJOIN_CAP_LABEL_NICK", C},
    {"FJOIN_CAP_LABEL_IP", C},
    {"FJOIN_CAP_LABEL_PORT", C},
    {"FJOIN_CAP_BUTTON_JOIN", C},
    {"FJOIN_CAP_LABEL_INFO", C},
    {"FJOIN_MSG_BAD_NICK", S},
    {"FJOIN_MSG_BAD_IP", S},
    {"FJOIN_MSG_BAD_PORT", S},
    {"FJOIN_MSG_NO_CONNECTION", S},
    {"FJOIN_CHAT_CONNECTION_OK", S},
    // About dialog.
    {"FABOUT_CAP_FORM", C},
    {"FABOUT_CAP_LABEL_LICENCE", C},
    {"FABOUT_CAP_LABEL_AUTHOR_BACKGROUD", C},
    {"FABOUT_CAP_LABEL_WEBSITE", C},
    {"FABOUT_CAP_LABEL_PROGRAMMED_IN", C},
    {"FABOUT_CAP_LABEL_PIECES_PICTURES", C},
    {"FABOUT_CAP_LABEL_NETWORKING_UNIT", C},
    {"FABOUT_CAP_LABEL_ENCRYPTION_PACKAGE", C},
    // Game-settings dialog.
    {"FGAME_CAP_FORM", C},
    {"FGAME_CAP_GROUPBOX_GAME", C},
    {"FGAME_CAP_CHECKBOX_TIMELIMIT1", C},
    {"FGAME_CAP_CHECKBOX_TIMELIMIT2", C},
    {"FGAME_CAP_LABEL_MINUTES", C},
    {"FGAME_CAP_LABEL_SECONDS", C},
    {"FGAME_CAP_LABEL_FORBID_THREATS", C},
    {"FGAME_CAP_LABEL_COLOR_CHOOSING", C},
    {"FGAME_CAP_RADIO_COLOR_CHOOSING1", C},
    {"FGAME_CAP_RADIO_COLOR_CHOOSING2", C},
    // Settings dialog.
    {"FSETTINGS_CAP_FORM", C},
    {"FSETTINGS_CAP_GROUPBOX_BOARD", C},
    {"FSETTINGS_CAP_LABEL_BOARD_COLORS", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS0", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS1", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS2", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS3", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS4", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS5", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS6", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS7", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS8", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS9", C},
    {"FSETTINGS_CAP_COMBOBOX_BOARD_COLORS10", C},
    {"FSETTINGS_CAP_LABEL_RED_COLOR", C},
    {"FSETTINGS_CAP_LABEL_GREEN_COLOR", C},
    {"FSETTINGS_CAP_LABEL_BLUE_COLOR", C},
    {"FSETTINGS_CAP_LABEL_FIRST_COLOR", C},
    {"FSETTINGS_CAP_LABEL_SECOND_COLOR", C},
    {"FSETTINGS_CAP_BUTTON_SET_COLORS", C},
    {"FSETTINGS_CAP_LABEL_SHOW", C},
    {"FSETTINGS_CAP_CHECKBOX_THREATS", C},
    {"FSETTINGS_CAP_CHECKBOX_HINTS", C},
    {"FSETTINGS_CAP_CHECKBOX_LAST_MOVE", C},
    {"FSETTINGS_CAP_CHECKBOX_MOTION", C},
    {"FSETTINGS_CAP_CHECKBOX_COORDINATES", C},
    {"FSETTINGS_CAP_CHECKBOX_CAPTURED", C},
    {"FSETTINGS_CAP_CHECKBOX_CHESS_NOTICE", C},
    {"FSETTINGS_CAP_GROUPBOX_SOUNDS", C},
    {"FSETTINGS_CAP_CHECKBOX_SOUNDS_MOVE", C},
    {"FSETTINGS_CAP_CHECKBOX_SOUNDS_CHAT", C},
    {"FSETTINGS_CAP_GROUPBOX_PROMOTION", C},
    {"FSETTINGS_CAP_LABEL_PROMOTION", C},
    {"FSETTINGS_CAP_COMBOBOX_PROMOTION_KNIGHT", C},
    {"FSETTINGS_CAP_COMBOBOX_PROMOTION_BISHOP", C},
    {"FSETTINGS_CAP_COMBOBOX_PROMOTION_ROOK", C},
    {"FSETTINGS_CAP_COMBOBOX_PROMOTION_QUEEN", C},
    {"FSETTINGS_CAP_GROUPBOX_NOTATION", C},
    {"FSETTINGS_CAP_LABEL_NOTATION", C},
    {"FSETTINGS_CAP_COMBOBOX_NOTATION_NONE", C},
    {"FSETTINGS_CAP_COMBOBOX_NOTATION_ALGEBRAIC", C},
    {"FSETTINGS_CAP_COMBOBOX_NOTATION_LONG", C},
    {"FSETTINGS_CAP_GROUPBOX_LANGUAGE", C},
    {"FSETTINGS_CAP_LABEL_LANGUAGE", C},
    // Board.
    {"FCHESS_MSG_BAD_BITMAP", S},
    {"FCHESS_MSG_NO_BITMAP", S},
    {"FCHESS_MSG_CHESS", S},
    // Main window.
    {"FMAIN_CAP_LABEL_WRITING", S},
    {"FMAIN_CAP_LABEL_MOVE", C},
    {"FMAIN_CAP_CHECKBOX_PIECES_COLOR", C},
    {"FMAIN_CAP_BUTTON_SEND_MESSAGE", C},
    {"FMAIN_CAP_WHITE_MOVES", S},
    {"FMAIN_CAP_BLACK_MOVES", S},
    {"FMAIN_CAP_CAPTURED_PIECES", S},
    // Message boxes of the main window.
    {"FMAIN_MSG_RESIGN", S},
    {"FMAIN_MSG_NO_FILE", S},
    {"FMAIN_MSG_ALREADY_EXISTS", S},
    {"FMAIN_MSG_OPPONENT_DISCONNECTED", S},
    {"FMAIN_MSG_OPPONENT_TIME_RUN_OUT", S},
    {"FMAIN_MSG_THREE_TIMES_SAME_POSITION", S},
    {"FMAIN_MSG_CHESSMATE_FROM_YOU", S},
    {"FMAIN_MSG_TWO_KINGS", S},
    {"FMAIN_MSG_STALEMATE", S},
    {"FMAIN_MSG_DRAW_OFFER", S},
    {"FMAIN_MSG_50_MOVES", S},
    {"FMAIN_MSG_YOU_ARE_IN_CHESSMATE", S},
    {"FMAIN_MSG_CONNECTION_BROKE_DOWN", S},
    {"FMAIN_MSG_NO_MOVE_FROM_CHESS", S},
    {"FMAIN_MSG_MY_TIME_RUN_OUT", S},
    // Chat lines of the main window.
    {"FMAIN_CHAT_YOUR_RESIGN", S},
    {"FMAIN_CHAT_GAME_STARTED", S},
    {"FMAIN_CHAT_GAME_LOADED_AND_STARTED", S},
    {"FMAIN_CHAT_GAME_SAVED", S},
    {"FMAIN_CHAT_OPPONENT_NICK", S},
    {"FMAIN_CHAT_SURRENDER_IN_SAME_TIME", S},
    {"FMAIN_CHAT_OPPONENT_SURRENDER", S},
    {"FMAIN_CHAT_OPPONENT_GAME_CANCEL", S},
    {"FMAIN_CHAT_OPPONENT_WANT_TO_START", S},
    {"FMAIN_CHAT_OPPONENT_TIME_RUN_OUT", S},
    {"FMAIN_CHAT_THREE_TIMES_SAME_POSITION", S},
    {"FMAIN_CHAT_CHESSMATE_FROM_YOU", S},
    {"FMAIN_CHAT_TWO_KINGS", S},
    {"FMAIN_CHAT_STALEMATE", S},
    {"FMAIN_CHAT_DRAW_OFFER", S},
    {"FMAIN_CHAT_DRAW", S},
    {"FMAIN_CHAT_DRAW_REFUSED", S},
    {"FMAIN_CHAT_WIN_OPPONENT_NOT_MOVED_FROM_CHESS", S},
    {"FMAIN_CHAT_50_MOVES", S},
    {"FMAIN_CHAT_OPPONENT_SAVED_GAME", S},
    {"FMAIN_CHAT_OPPONENT_GAME_LOADED_AND_STARTED", S},
    {"FMAIN_CHAT_YOU_ARE_IN_CHESSMATE", S},
    {"FMAIN_CHAT_NO_MOVE_FROM_CHESS", S},
    {"FMAIN_CHAT_MY_TIME_RUN_OUT", S},
    // Added after the designed keys; each has a built-in English text.
    {"FCREATE_CAP_LABEL_ADDRESSES", C},
    {"FMAIN_MSG_NOT_UNDERSTOOD", S},
    {"FMAIN_CHAT_MOVE_OUT_OF_STEP", S},
    {"FMAIN_CHAT_GAME_ENDS_CROSSED", S},
    {"FMAIN_MSG_FILE_NOT_WRITTEN", S},
    {"FMAIN_MSG_FILE_NOT_READ", S},
    {"FMAIN_MSG_NOT_SAVED_GAME", S},
    {"FMAIN_MSG_SAVED_GAME_TOO_LONG", S},
    {"FMAIN_MSG_MOVES_NOT_EXPORTED", S},
    {"FMAIN_CHAT_OPPONENT_LOAD_REFUSED", S},
    {"FMAIN_CHAT_INTERRUPTED_SAVED", S},
    {"FMAIN_CHAT_INTERRUPTED_NOT_SAVED", S},
    {"FMAIN_CHAT_INTERRUPTED_OFFER", S},
    {"FMAIN_CHAT_OWN_MOVE_PASSED", S},
    {"FMAIN_CHAT_OPPONENT_MOVE_PASSED", S},
    {"FMAIN_CAP_LABEL_REVIEW", C},
    {"FMAIN_MSG_SERVER_NO_ANSWER", S},
    {"FCREATE_MAPPING_ASKING", S},
    {"FCREATE_MAPPING_DONE", S},
    {"FCREATE_MAPPING_NO_ANSWER", S},
    {"FSETTINGS_CAP_GROUPBOX_NETWORK", C},
    {"FSETTINGS_CAP_CHECKBOX_PORT_MAPPING", C},
    {"FJOIN_MSG_BAD_ADDRESS", S},
    {"FJOIN_MSG_UNKNOWN_HOST", S},
    {"FMAIN_CHAT_END_OUT_OF_STEP", S},
    {"FMAIN_CHAT_LOAD_NOT_TAKEN", S},
    {"FMAIN_CHAT_LOADS_CROSSED", S},
    {"FMAIN_CHAT_GAME_MESSAGE_NOT_UNDERSTOOD", S},
    {"FMAIN_MSG_LEAVE_GAME", S},
    {"FMAIN_CHAT_LINK_SECURE", S},
    {"FMAIN_CHAT_LINK_NOT_PROTECTED", S},
    {"FMAIN_MSG_TAMPERED", S},
    {"FMAIN_BANNER_RECONNECTING", S},
    {"FMAIN_BANNER_CANCEL", S},
    {"FMAIN_CHAT_LINK_LOST", S},
    {"FMAIN_CHAT_LINK_RESTORED", S},
    {"FMAIN_CHAT_RESUME_HISTORY", S},
    {"FMAIN_CHAT_RESUME_NO_GAME", S},
    {"FMAIN_CHAT_RESUME_CANCELLED", S},
    {"FMAIN_CHAT_RESUME_PEER_CANCELLED", S},
    {"FMAIN_CHAT_RESUME_TIMEOUT", S},
    {"FMAIN_OFFER_INTERRUPTED_GAME", S},
    {"FMAIN_OFFER_BUTTON_RESUME", S},
    {"FMAIN_MSG_SERVER_CLOSED_EARLY", S},
    {"FMAIN_CHAT_DRAW_OFFERED", S},
    {"FMAIN_CHAT_DRAW_DECLINED", S},
    {"FMAIN_CHAT_MOVES_EXPORTED", S},
    {"FSETTINGS_CAP_CHECKBOX_ONLY_SECURE", C},
    {"FMAIN_CHAT_LINK_STOPPED", S},
    {"FMAIN_CHAT_LINK_VERIFIED", S},
    {"FMAIN_CHAT_CODES_CONFIRMED", S},
    {"FMAIN_WARN_UNKNOWN_KEY", S},
    {"FMAIN_WARN_UNPROTECTED", S},
    {"FMAIN_BANNER_DISMISS", S},
    {"FMAIN_OPPONENT_TITLE", S},
    {"FMAIN_OPPONENT_NO_LINK", S},
    {"FMAIN_OPPONENT_SECURE", S},
    {"FMAIN_OPPONENT_VERIFIED", S},
    {"FMAIN_OPPONENT_NOT_PROTECTED", S},
    {"FMAIN_OPPONENT_UNKNOWN_KEY", S},
    {"FMAIN_OPPONENT_UNPROTECTED", S},
    {"FMAIN_BUTTON_CODES_MATCH", S},
    {"FMAIN_MSG_ONLY_SECURE", S},
    {"FMAIN_MSG_KNOWN_PLAYERS_DAMAGED", S},
    {"FMAIN_MSG_KNOWN_PLAYERS_NOT_SAVED", S},
    {"FMAIN_MSG_IDENTITY_REPLACED", S},
    {"FMAIN_CHAT_CONNECTORS_DROPPED", S},
    {"FGAME_CAP_BUTTON_OK", C},
    {"FGAME_CAP_BUTTON_CANCEL", C},
    {"FGAME_MSG_BAD_MOVE_LIMIT", S},
    {"FGAME_MSG_BAD_GAME_LIMIT", S},
    {"FMAIN_CHAT_START_REQUEST_SENT", S},
    {"FMAIN_CHAT_START_TERMS_SENT", S},
    {"FMAIN_CHAT_START_TERMS_RECEIVED", S},
    {"FMAIN_TERMS_NO_LIMIT", S},
    {"FMAIN_TERMS_MOVE_LIMIT", S},
    {"FMAIN_TERMS_GAME_LIMIT", S},
    {"FMAIN_TERMS_YOU_WHITE", S},
    {"FMAIN_TERMS_YOU_BLACK", S},
    {"FMAIN_TERMS_NO_THREATS", S},
    {"FMAIN_SEPARATOR_NEW_LINK", S},
    {"FMAIN_SEPARATOR_LINK_WITH", S},
    {"FABOUT_RIGHTS", S},
    {"FABOUT_ENDING_LICENCE", S},
    {"FABOUT_ENDING_BACKGROUND", S},
    {"FABOUT_ENDING_WEBSITE", S},
    {"FABOUT_ENDING_PROGRAMMED_IN", S},
    {"FABOUT_ENDING_PIECES", S},
    {"FABOUT_ENDING_NETWORKING", S},
    {"FABOUT_ENDING_ENCRYPTION", S},
    {"FMAIN_FILTER_SAVED_GAME", S},
    {"FMAIN_FILTER_PGN", S},
    {"FMAIN_MENU_CREATE_SERVER", S},
    {"FMAIN_MENU_JOIN", S},
    {"FMAIN_MENU_GAME_SETTINGS", S},
    {"FMAIN_MENU_SETTINGS", S},
    {"FMAIN_MENU_ABOUT", S},
    {"FMAIN_MENU_DISCONNECT", S},
    {"FMAIN_MENU_QUIT", S},
    {"FMAIN_MENU_START_GAME", S},
    {"FMAIN_MENU_CANCEL_GAME", S},
    {"FMAIN_MENU_RESIGN", S},
    {"FMAIN_MENU_OFFER_DRAW", S},
    {"FMAIN_MENU_EXPORT_MOVES", S},
    {"FMAIN_MENU_LOAD_GAME", S},
    {"FMAIN_MENU_SAVE_GAME", S},
    {"FMAIN_MOVE_NOT_NOW", S},
    {"FMAIN_MOVE_UNREADABLE", S},
    {"FMAIN_MOVE_ILLEGAL", S},
    {"FMAIN_MOVE_AMBIGUOUS", S},
    {"FMAIN_MOVE_NO_PROMOTION", S},
    // What a screen reader says of the board, the move list, the labels and
    // the material.
    {"FACCESS_BOARD", S},
    {"FACCESS_EMPTY", S},
    {"FACCESS_WHITE_PAWN", S},
    {"FACCESS_WHITE_KNIGHT", S},
    {"FACCESS_WHITE_BISHOP", S},
    {"FACCESS_WHITE_ROOK", S},
    {"FACCESS_WHITE_QUEEN", S},
    {"FACCESS_WHITE_KING", S},
    {"FACCESS_BLACK_PAWN", S},
    {"FACCESS_BLACK_KNIGHT", S},
    {"FACCESS_BLACK_BISHOP", S},
    {"FACCESS_BLACK_ROOK", S},
    {"FACCESS_BLACK_QUEEN", S},
    {"FACCESS_BLACK_KING", S},
    {"FACCESS_MOVE_LIST", S},
    {"FACCESS_NO_MOVES", S},
    {"FACCESS_YOU", S},
    {"FACCESS_YOUR_TIME", S},
    {"FACCESS_OPPONENT_TIME", S},
    {"FACCESS_SCORE", S},
    {"FACCESS_MATERIAL_WHITE", S},
    {"FACCESS_MATERIAL_BLACK", S},
    {"FSETTINGS_CAP_GROUPBOX_ICE", S},
    {"FSETTINGS_CAP_LABEL_STUN", S},
    {"FSETTINGS_CAP_LABEL_TURN_SERVER", S},
    {"FSETTINGS_CAP_LABEL_TURN_USER", S},
    {"FSETTINGS_CAP_LABEL_TURN_PASSWORD", S},
    {"FCREATE_CAP_BUTTON_INVITE", S},
    {"FCREATE_CAP_GROUPBOX_INVITE", S},
    {"FCREATE_CAP_LABEL_ANSWER", S},
    {"FCREATE_CAP_BUTTON_CONNECT", S},
    {"FCREATE_INVITE_GATHERING", S},
    {"FCREATE_INVITE_READY", S},
    {"FJOIN_CAP_EDIT_ADDRESS_HINT", S},
    {"FJOIN_CAP_GROUPBOX_ANSWER", S},
    {"FJOIN_ANSWER_GATHERING", S},
    {"FJOIN_ANSWER_READY", S},
    {"FICE_CAP_BUTTON_COPY", S},
    {"FICE_CHECKING", S},
    {"FICE_FAIL_BOTH_SYMMETRIC", S},
    {"FICE_FAIL_NO_CANDIDATES", S},
    {"FICE_FAIL_NO_PATH", S},
    {"FICE_FAIL_LOST", S},
    {"FICE_CODE_NOT_OURS", S},
    {"FICE_CODE_DAMAGED", S},
    {"FICE_CODE_OTHER_VERSION", S},
    {"FICE_CODE_INVITATION_NOT_ANSWER", S},
    {"FICE_CODE_ANSWER_NOT_INVITATION", S},
    {"FICE_CODE_STALE", S},
    {"FICE_CODE_BAD", S},
    {"FICE_WAITING_FOR_HOST", S},
}};

// What the added keys read when a translation file does not have them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 162> kBuiltIn{{
    {"FCREATE_CAP_LABEL_ADDRESSES", "This computer:"},
    {"FMAIN_MSG_NOT_UNDERSTOOD",
     "The other program cannot be understood. It probably uses another network passphrase "
     "(MORVANE_NET_PASSPHRASE)."},
    {"FMAIN_CHAT_MOVE_OUT_OF_STEP",
     "The move %s cannot be played on your board: the two boards are out of step."},
    {"FMAIN_CHAT_GAME_ENDS_CROSSED", "The game ended on both sides at the same moment; it counts as a draw."},
    {"FMAIN_MSG_FILE_NOT_WRITTEN",
     "The file %s could not be written. Nothing was saved; an older file of that name is unchanged."},
    {"FMAIN_MSG_FILE_NOT_READ", "The file %s cannot be read. Nothing was loaded."},
    {"FMAIN_MSG_NOT_SAVED_GAME",
     "The file %s is not a game saved by Morvane, or it is damaged. Nothing was loaded."},
    {"FMAIN_MSG_SAVED_GAME_TOO_LONG",
     "The game in %s is too long to be sent to your opponent. Nothing was loaded."},
    {"FMAIN_MSG_MOVES_NOT_EXPORTED",
     "The moves cannot be written as PGN: half-move %s does not follow from the position before it."},
    {"FMAIN_CHAT_OPPONENT_LOAD_REFUSED",
     "%s loaded a game that is not a valid saved game. It was ignored; your game is unchanged."},
    {"FMAIN_CHAT_INTERRUPTED_SAVED", "The interrupted game was saved to %s."},
    {"FMAIN_CHAT_INTERRUPTED_NOT_SAVED", "The interrupted game could not be saved to %s."},
    {"FMAIN_CHAT_INTERRUPTED_OFFER",
     "Your last game with this player was interrupted and is saved in %s. To resume it, click Resume over "
     "the "
     "board, or Load game and open it."},
    {"FMAIN_CHAT_OWN_MOVE_PASSED", "Your time for the move ran out: the move passes to your opponent."},
    {"FMAIN_CHAT_OPPONENT_MOVE_PASSED", "%s ran out of time for the move: it is your move."},
    {"FMAIN_CAP_LABEL_REVIEW", "An earlier position: click the board to go back"},
    {"FMAIN_MSG_SERVER_NO_ANSWER",
     "The server did not answer. The connection was closed; check the address and port and try again."},
    {"FCREATE_MAPPING_ASKING", "Asking the router to open the port to the internet..."},
    {"FCREATE_MAPPING_DONE", "Players on the internet join %s"},
    {"FCREATE_MAPPING_NO_ANSWER",
     "The router did not answer. For players on the internet, forward port %s to this computer in the "
     "router's settings."},
    {"FSETTINGS_CAP_GROUPBOX_NETWORK", " Network "},
    {"FSETTINGS_CAP_CHECKBOX_PORT_MAPPING", "Open the server's port on the router"},
    {"FJOIN_MSG_BAD_ADDRESS", "Please enter the server's address: an IPv4 or IPv6 address or a host name."},
    {"FJOIN_MSG_UNKNOWN_HOST", "The name %s could not be found. Check it, or enter the server's IP address."},
    {"FMAIN_CHAT_END_OUT_OF_STEP",
     "%s reports an end of the game that your board does not show: the two boards are out of step. The game "
     "goes on."},
    {"FMAIN_CHAT_LOAD_NOT_TAKEN",
     "%s did not take the loaded game. It was set aside; the score is as before."},
    {"FMAIN_CHAT_LOADS_CROSSED",
     "%s loaded a game at the same moment as you. The game of the player who created the connection is "
     "played; yours was set aside."},
    {"FMAIN_CHAT_GAME_MESSAGE_NOT_UNDERSTOOD",
     "The program of %s sent something that this program does not understand. It was ignored; the game may "
     "stand still."},
    {"FMAIN_MSG_LEAVE_GAME",
     "A game is running. Do you really want to leave it? It will be saved as an interrupted game."},
    {"FMAIN_CHAT_LINK_SECURE",
     "Link code %s: secure, not verified yet. Compare the code with your opponent once (by phone); if it is "
     "the same, click “The codes match” beside the chat, and later links with this program show “verified” "
     "with nothing to compare."},
    {"FMAIN_CHAT_LINK_NOT_PROTECTED",
     "Not protected: the other program cannot secure links, or someone on the way stopped it. Anyone on the "
     "way can read and change your game and chat."},
    {"FMAIN_MSG_TAMPERED",
     "The connection was tampered with: a message from your opponent was changed on the way. The connection "
     "has been closed, and nothing of that message was used."},
    {"FMAIN_BANNER_RECONNECTING", "Connection lost, reconnecting… %s s"},
    {"FMAIN_BANNER_CANCEL", "Cancel"},
    {"FMAIN_CHAT_LINK_LOST",
     "The connection was lost. The game waits while it is restored; nobody's clock runs."},
    {"FMAIN_CHAT_LINK_RESTORED", "The connection is restored and the game goes on."},
    {"FMAIN_CHAT_RESUME_HISTORY", "The game could not go on: the two programs hold different moves of it."},
    {"FMAIN_CHAT_RESUME_NO_GAME",
     "The game could not go on by itself: the opponent's program no longer has it running."},
    {"FMAIN_CHAT_RESUME_CANCELLED", "Restoring the connection was cancelled."},
    {"FMAIN_CHAT_RESUME_PEER_CANCELLED", "The opponent cancelled restoring the connection."},
    {"FMAIN_CHAT_RESUME_TIMEOUT", "The connection could not be restored in time."},
    {"FMAIN_OFFER_INTERRUPTED_GAME", "Your interrupted game %s can be resumed where it stopped."},
    {"FMAIN_OFFER_BUTTON_RESUME", "Resume"},
    {"FMAIN_MSG_SERVER_CLOSED_EARLY",
     "The host's program closed the connection before it was set up: it may be busy with other connections. "
     "Try again in a moment."},
    {"FMAIN_CHAT_DRAW_OFFERED", "%s offers a draw."},
    {"FMAIN_CHAT_DRAW_DECLINED", "You have declined the draw."},
    {"FMAIN_CHAT_MOVES_EXPORTED", "The moves were written to %s."},
    {"FSETTINGS_CAP_CHECKBOX_ONLY_SECURE", "Play only on secure links"},
    {"FMAIN_CHAT_LINK_STOPPED",
     "Not protected: the host's program offered a secure link, but its answer never came. Someone on the way "
     "may have stopped it; anyone on the way can read and change your game and chat."},
    {"FMAIN_CHAT_LINK_VERIFIED",
     "Link verified: %s. The other program holds the key you confirmed before; there is nothing to compare."},
    {"FMAIN_CHAT_CODES_CONFIRMED",
     "You confirmed the link code: from now on, links with this program show “verified: %s”."},
    {"FMAIN_WARN_UNKNOWN_KEY",
     "Warning: this is not the program you verified as %s. It may be someone else, or someone may sit "
     "between you. Compare the link code by phone before you trust it."},
    {"FMAIN_WARN_UNPROTECTED",
     "Warning: you verified %s before, but this link is not protected. Someone on the way may have stopped "
     "the secure link and can read and change everything."},
    {"FMAIN_BANNER_DISMISS", "Dismiss"},
    {"FMAIN_OPPONENT_TITLE", "Opponent"},
    {"FMAIN_OPPONENT_NO_LINK", "No link"},
    {"FMAIN_OPPONENT_SECURE", "Secure, not verified yet"},
    {"FMAIN_OPPONENT_VERIFIED", "Verified: %s"},
    {"FMAIN_OPPONENT_NOT_PROTECTED", "Not protected"},
    {"FMAIN_OPPONENT_UNKNOWN_KEY", "Not the program you verified!"},
    {"FMAIN_OPPONENT_UNPROTECTED", "Verified before, now not protected!"},
    {"FMAIN_BUTTON_CODES_MATCH", "The codes match"},
    {"FMAIN_MSG_ONLY_SECURE",
     "The link to %s is not protected, and you play only on secure links (Settings). The link has been "
     "closed."},
    {"FMAIN_MSG_KNOWN_PLAYERS_DAMAGED",
     "The file of the players you verified could not be read; it was kept as %s. Players you verified show "
     "as not verified until you confirm their codes again."},
    {"FMAIN_MSG_KNOWN_PLAYERS_NOT_SAVED",
     "The player could not be remembered: the file of verified players could not be written."},
    {"FMAIN_MSG_IDENTITY_REPLACED",
     "This program's identity key could not be read; it was kept as %s and a new one was made. Players who "
     "verified you will see a warning until they confirm your link code again."},
    {"FMAIN_CHAT_CONNECTORS_DROPPED",
     "%s connection attempts on your port in the last minute ended without a player (the diagnostic log "
     "lists them). Someone may be probing your port."},
    {"FGAME_CAP_BUTTON_OK", "OK"},
    {"FGAME_CAP_BUTTON_CANCEL", "Cancel"},
    {"FGAME_MSG_BAD_MOVE_LIMIT",
     "A time limit for each move must be from 0:30 to 119:59 (minutes 0 to 119, seconds 0 to 59). Please "
     "correct it, or click Cancel to keep the settings as they were."},
    {"FGAME_MSG_BAD_GAME_LIMIT",
     "A time limit for all moves together must be from 5:00 to 119:59 (minutes 5 to 119, seconds 0 to 59). "
     "Please correct it, or click Cancel to keep the settings as they were."},
    {"FMAIN_CHAT_START_REQUEST_SENT", "You have asked %s to start a game."},
    {"FMAIN_CHAT_START_TERMS_SENT", "You have asked %s to start a game:"},
    {"FMAIN_CHAT_START_TERMS_RECEIVED", "%s wants to start a game:"},
    {"FMAIN_TERMS_NO_LIMIT", "no time limit"},
    {"FMAIN_TERMS_MOVE_LIMIT", "%s a move"},
    {"FMAIN_TERMS_GAME_LIMIT", "%s each"},
    {"FMAIN_TERMS_YOU_WHITE", "you play White"},
    {"FMAIN_TERMS_YOU_BLACK", "you play Black"},
    {"FMAIN_TERMS_NO_THREATS", "threatened pieces are not shown"},
    {"FMAIN_SEPARATOR_NEW_LINK", "— New connection —"},
    {"FMAIN_SEPARATOR_LINK_WITH", "— New connection with %s —"},
    {"FABOUT_RIGHTS", "© 2026 Morvane developers"},
    {"FABOUT_ENDING_LICENCE", " all rights reserved, the Morvane developers"},
    {"FABOUT_ENDING_BACKGROUND", " the Morvane developers"},
    {"FABOUT_ENDING_WEBSITE", " not published yet"},
    {"FABOUT_ENDING_PROGRAMMED_IN", " C++20 and Qt 6 - https://www.qt.io"},
    {"FABOUT_ENDING_PIECES", " Morvane - own drawings"},
    {"FABOUT_ENDING_NETWORKING", " our own POSIX socket layer - https://pubs.opengroup.org"},
    {"FABOUT_ENDING_ENCRYPTION", " Botan 2 - https://botan.randombit.net"},
    {"FMAIN_FILTER_SAVED_GAME", "Morvane Save (*.mrv)"},
    {"FMAIN_FILTER_PGN", "Portable Game Notation (*.pgn)"},
    {"FMAIN_MENU_CREATE_SERVER", "Create server"},
    {"FMAIN_MENU_JOIN", "Join game"},
    {"FMAIN_MENU_GAME_SETTINGS", "Game settings"},
    {"FMAIN_MENU_SETTINGS", "Settings"},
    {"FMAIN_MENU_ABOUT", "About"},
    {"FMAIN_MENU_DISCONNECT", "Disconnect"},
    {"FMAIN_MENU_QUIT", "Quit"},
    {"FMAIN_MENU_START_GAME", "Start game"},
    {"FMAIN_MENU_CANCEL_GAME", "Cancel game"},
    {"FMAIN_MENU_RESIGN", "Resign"},
    {"FMAIN_MENU_OFFER_DRAW", "Offer a draw"},
    {"FMAIN_MENU_EXPORT_MOVES", "Export moves (PGN)"},
    {"FMAIN_MENU_LOAD_GAME", "Load game"},
    {"FMAIN_MENU_SAVE_GAME", "Save game"},
    {"FMAIN_MOVE_NOT_NOW", "%s: it is not your move now."},
    {"FMAIN_MOVE_UNREADABLE",
     "“%s” is not a move. Type a move after / like /Nf3, /exd5, /O-O, /e8=Q or /g1f3."},
    {"FMAIN_MOVE_ILLEGAL", "%s is not a legal move in this position."},
    {"FMAIN_MOVE_AMBIGUOUS",
     "%s: more than one piece can make this move. Add the file or rank it comes from, like Nbd2."},
    {"FMAIN_MOVE_NO_PROMOTION", "%s: only a pawn that reaches the last rank is promoted."},
    {"FACCESS_BOARD", "Chessboard"},
    {"FACCESS_EMPTY", "empty"},
    {"FACCESS_WHITE_PAWN", "white pawn"},
    {"FACCESS_WHITE_KNIGHT", "white knight"},
    {"FACCESS_WHITE_BISHOP", "white bishop"},
    {"FACCESS_WHITE_ROOK", "white rook"},
    {"FACCESS_WHITE_QUEEN", "white queen"},
    {"FACCESS_WHITE_KING", "white king"},
    {"FACCESS_BLACK_PAWN", "black pawn"},
    {"FACCESS_BLACK_KNIGHT", "black knight"},
    {"FACCESS_BLACK_BISHOP", "black bishop"},
    {"FACCESS_BLACK_ROOK", "black rook"},
    {"FACCESS_BLACK_QUEEN", "black queen"},
    {"FACCESS_BLACK_KING", "black king"},
    {"FACCESS_MOVE_LIST", "Moves"},
    {"FACCESS_NO_MOVES", "No moves yet"},
    {"FACCESS_YOU", "You"},
    {"FACCESS_YOUR_TIME", "Your time"},
    {"FACCESS_OPPONENT_TIME", "Opponent's time"},
    {"FACCESS_SCORE", "Score: yours, then the opponent's"},
    {"FACCESS_MATERIAL_WHITE", "White material: %s"},
    {"FACCESS_MATERIAL_BLACK", "Black material: %s"},
    {"FSETTINGS_CAP_GROUPBOX_ICE", " Games by invitation code "},
    {"FSETTINGS_CAP_LABEL_STUN", "STUN servers:"},
    {"FSETTINGS_CAP_LABEL_TURN_SERVER", "TURN server:"},
    {"FSETTINGS_CAP_LABEL_TURN_USER", "User:"},
    {"FSETTINGS_CAP_LABEL_TURN_PASSWORD", "Password:"},
    {"FCREATE_CAP_BUTTON_INVITE", "Invite with a code…"},
    {"FCREATE_CAP_GROUPBOX_INVITE", " Invitation code "},
    {"FCREATE_CAP_LABEL_ANSWER", "Answer code from your opponent:"},
    {"FCREATE_CAP_BUTTON_CONNECT", "Connect"},
    {"FCREATE_INVITE_GATHERING", "Preparing the invitation code…"},
    {"FCREATE_INVITE_READY", "Send this code to your opponent, then paste the answer code they send back."},
    {"FJOIN_CAP_EDIT_ADDRESS_HINT", "address or invitation code"},
    {"FJOIN_CAP_GROUPBOX_ANSWER", " Answer code "},
    {"FJOIN_ANSWER_GATHERING", "Preparing the answer code…"},
    {"FJOIN_ANSWER_READY",
     "Send this answer code back to the player who invited you. The game starts when they paste it."},
    {"FICE_CAP_BUTTON_COPY", "Copy"},
    {"FICE_CHECKING", "Looking for a path to your opponent…"},
    {"FICE_FAIL_BOTH_SYMMETRIC",
     "Both of you are behind routers that give every connection a new port, so no direct path can exist. Set "
     "a TURN server in the settings (Ctrl+P) and invite again."},
    {"FICE_FAIL_NO_CANDIDATES",
     "This computer has no network address to offer: check that it is connected to the network."},
    {"FICE_FAIL_NO_PATH",
     "No path to your opponent was found. A TURN server in the settings (Ctrl+P) can carry the game when no "
     "direct path exists."},
    {"FICE_FAIL_LOST", "The link to your opponent was lost."},
    {"FICE_CODE_NOT_OURS",
     "This is not an invitation or answer code of Morvane. Paste the whole code, starting with MRV-."},
    {"FICE_CODE_DAMAGED",
     "The code was changed on the way or is incomplete. Ask for it again and paste it whole."},
    {"FICE_CODE_OTHER_VERSION",
     "The code comes from another version of Morvane. Both of you need the same version."},
    {"FICE_CODE_INVITATION_NOT_ANSWER",
     "This is an invitation code, not an answer. Paste the answer code your opponent sent back."},
    {"FICE_CODE_ANSWER_NOT_INVITATION",
     "This is an answer code, not an invitation. Paste the invitation code the other player sent you."},
    {"FICE_CODE_STALE",
     "The code is too old (or the clocks of the two computers differ by over an hour). Ask for a new one."},
    {"FICE_CODE_BAD", "The code cannot be used. Ask for a new one."},
    {"FICE_WAITING_FOR_HOST", "Waiting for the host to paste your answer code…"},
}};

// The position in this list is the index that LanguageIndex returns, and LanguageFallback ends
// with 0 or 1, matching "en" and "sk" here. Reordering the rows would change what those numbers
// select, so a further language belongs at the end. It also needs its own branch in
// LanguageFallback, which treats any code but "sk" as English, and a place in ReadShellSettings
// (core/SettingsFile.cpp), which replaces any language but these two with "en". Each name is
// written in its own language, as UTF-8.
constexpr std::array<TLanguage, 2> kLanguages{{{"en", "English"}, {"sk", "Slovenčina"}}};

}  // namespace

// Walks forward in four steps: the key, the next "=", the opening quote and the closing quote;
// what lies between the quotes is the text. In K = "ab" the key is at 0, "=" at 2 and the quotes
// at 4 and 7, so the result is the 7 - 4 - 1 = 2 bytes from position 5. An empty result can mean a
// missing key, a missing "=", a missing opening quote or a text that really is empty; the caller
// cannot tell these apart.
std::string LookupText(std::string_view joined, std::string_view key) {
  // This is a plain search for the first occurrence, with no check for word ends. If
  // FACCESS_YOUR_TIME stood before FACCESS_YOU in the file, a search for FACCESS_YOU would stop
  // inside the longer key and return the text for the time. That is why the file must list a key
  // before every longer key that begins with it. A key's name inside an earlier text would be
  // found in the same way.
  const auto at = joined.find(key);
  if (at == std::string_view::npos) return {};
  // Starting behind the key skips the key's own characters. Whatever stands between the key and
  // the "=" is passed over, so spaces around the sign do not matter. The search does not stop at
  // the end of an entry either: a key written without its "=" would take the text of the entry
  // that follows.
  const auto equals = joined.find('=', at + key.size());
  if (equals == std::string_view::npos) return {};
  // Begins one past the "=", so spaces before the quote are skipped. The value has to be quoted;
  // an unquoted one is passed over and the search runs on to the next quote in the file.
  const auto open = joined.find('"', equals + 1);
  if (open == std::string_view::npos) return {};
  // The first quote after the opening one ends the text. There is no escape for it, so a
  // translation cannot contain a plain double quote; the built-in texts use the curly “ and ”
  // where they quote something, and these are different bytes.
  const auto close = joined.find('"', open + 1);
  // With no closing quote the text runs to the end of the file's text, since npos as a length
  // means everything that is left. Otherwise the length leaves out both quotes; for "" the closing
  // quote is at open + 1, which makes the length 0. The result is a copy, so it does not depend on
  // how long the joined text lives.
  return std::string(
      joined.substr(open + 1, close == std::string_view::npos ? std::string_view::npos : close - open - 1));
}

// "sk" gives "lng/sk.lng". The path is relative, so it is resolved against the working folder of
// the process. The code goes in unchanged, and nothing here checks that it is in kLanguages or
// that the file exists.
std::string TranslationPath(std::string_view code) { return "lng/" + std::string(code) + ".lng"; }

// The span refers to the constant table itself, which lasts as long as the program, so callers may
// keep it. Its order is the order of the indexes that LanguageIndex returns.
std::span<const TLanguage> Languages() { return kLanguages; }

// Compares whole codes, case included: "en" gives 0, "sk" gives 1, and "SK" matches nothing. The
// result is a valid index into Languages() in every case, so it can be used there without a range
// check.
int LanguageIndex(std::string_view code) {
  for (std::size_t i = 0; i < kLanguages.size(); ++i)
    if (kLanguages[i].code == code) return static_cast<int>(i);
  // An unknown or empty code counts as the first language, English. The caller cannot tell this
  // from a real "en"; one that needs to know has to compare the code itself.
  return 0;
}

// Gives the keys together with the use of each, in the order of kKeys, as a span over the constant
// table. The length of that table is written out: one row too many does not compile, but one too
// few compiles and leaves an empty row at the end. An empty key would not count as missing in
// LookupText, because a search for nothing succeeds at position 0, and the first quoted text of
// the file would come back. So change the number together with the rows.
std::span<const TTranslationKey> TranslationKeys() { return kKeys; }

// Goes through kBuiltIn from the top and returns the text of the first equal name; of two pairs
// with the same key the second would never be reached. The view points at a string literal, so it
// stays valid for the whole run. The order of the pairs has no other effect, unlike the order of
// keys in a translation file.
std::string_view BuiltInText(std::string_view key) {
  // The whole name must be equal, so a key that begins a longer one is no problem here:
  // FACCESS_YOU finds "You" and not the text of FACCESS_YOUR_TIME.
  for (const auto& [name, text] : kBuiltIn)
    if (name == key) return text;
  // Reached for the keys that have no pair, such as GLOBAL_MSG_TITLE_ERROR. For those the
  // translation file is the sole source of a text.
  return {};
}

// The file's text wins over the built-in one. With an empty joined text, the keys in kBuiltIn
// still give their English text and the others give an empty string, so a caller has to be ready
// for an empty result. For instance, FMAIN_BANNER_CANCEL gives "Cancel" when the file does not
// have it.
std::string TranslatedText(std::string_view joined, std::string_view key) {
  std::string text = LookupText(joined, key);
  // Tests the text and not whether the key was found, so an entry written as "" also gets the
  // built-in text. A translation therefore cannot blank out one of these texts by leaving it
  // empty; a single space between the quotes would count as a text and be kept.
  if (text.empty()) text = BuiltInText(key);
  return text;
}

// Setting a key again replaces its earlier text, so loading another language over the first one
// needs no clearing. A key that the second load does not set keeps the text it had. Neither the
// key nor the text is checked against kKeys, and an empty text is stored like any other.
void TStoredTexts::Set(std::string_view key, std::string_view text) {
  // The text is cut before it is stored, so what Get returns is already within kStoredTextBytes.
  // The key is copied into a string of its own, so the caller's view need not outlive the call.
  texts_.insert_or_assign(std::string(key), CutUtf8(text, kStoredTextBytes));
}

// Returns a reference and copies nothing. After a later Set of the same key, a reference obtained
// earlier shows the new text, so take a copy where the old one is still needed. A key that was not
// set gives an empty text, the same as a key set to an empty one.
const std::string& TStoredTexts::Get(std::string_view key) const {
  // Static, because the function returns a reference: a local string would be gone by the time the
  // caller reads it. All lookups that find nothing share this one constant string.
  static const std::string kNone;
  // The view is passed as it is, without building a string for each lookup. With std::string keys
  // this compiles only if the container's comparison accepts a string_view, so keep that when
  // changing the type of texts_.
  const auto it = texts_.find(key);
  return it != texts_.end() ? it->second : kNone;
}

// Chooses by three questions in a fixed order: which language's file is missing, whether this was
// already the second attempt (fallbackFlag), and whether the program is starting (startupFlag).
// fallbackFlag is tested first and so wins when both are set; otherwise two missing files would
// send the caller from one language to the other without end. Example: "sk" missing at startup
// gives LoadOther with "en"; if that file is missing too, a call with "en" and fallbackFlag gives
// Quit. Any code other than "sk" is handled as English.
TLanguageFallback LanguageFallback(std::string_view code, bool fallbackFlag, bool startupFlag) {
  using A = TLanguageFallback::TAction;
  // The messages are built in: no translation is at hand when they are needed.
  // They are in the language that was asked for, or at run time in the one in
  // use, and the final ones in the language first asked for.
  if (code == "sk") {
    // Slovak as the second attempt means that English was asked for first and is missing as well,
    // hence the English message. There is no third language to try, so the action is Quit and no
    // code is named.
    if (fallbackFlag)
      return {"Unable to find slovak translation file too! Application will now end.", A::Quit, {}, 0};
    // First attempt at startup: the message is in Slovak, the language asked for, and "en" names
    // the file to load next. If that load fails too, the next call has to set fallbackFlag to
    // reach the Quit branch for English.
    if (startupFlag)
      return {"Nie je možné nájsť súbor so slovenským prekladom! Skúsim nájsť a nastaviť anglický preklad.",
              A::LoadOther, "en", 0};
    // Neither flag is set, so this is a change of language at run time. Nothing else is loaded;
    // the action is a selection in the list, and the 0 is the position of "en" in kLanguages. The
    // message is in English to match.
    return {"Unable to find file with slovak translation.", A::SelectInList, {}, 0};
  }
  // The mirror of the Slovak branch: English was the second attempt, so the player first asked for
  // Slovak and reads the final message in that language.
  if (fallbackFlag)
    return {"Nepodarilo sa nájsť ani anglický preklad! Program preto teraz skončí.", A::Quit, {}, 0};
  // At startup the missing English file leads to "sk", with the message in English. The code
  // returned has to be the other language; naming the same one would only repeat the failed load.
  if (startupFlag)
    return {"Unable to find file with english translation. I try to find slovak translation file.",
            A::LoadOther, "sk", 0};
  // At run time the selection is 1, the position of "sk" in kLanguages, and the message is in
  // Slovak. These numbers and the order of that table have to change together.
  return {"Nie je možné nájsť súbor s anglickým prekladom!", A::SelectInList, {}, 1};
}

// Fills the one placeholder of a text: "%s is not a legal move in this position." with "Nf3"
// becomes "Nf3 is not a legal move in this position." This is a plain replacement and not printf
// formatting, so any other percent sign in the text stays as it is, and a value may contain
// percent signs too.
std::string TextWithValue(std::string_view text, std::string_view value) {
  std::string result(text);
  // Replaces the first "%s" and no other, so a text can carry one value; a second "%s" would be
  // shown as it stands. The inserted value is not searched again, so a nick that contains "%s"
  // appears unchanged. If a translation leaves the placeholder out, the text is returned without
  // the value and no error is reported.
  if (const auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, value);
  // The cut comes after the replacement, so the limit holds for the finished text, value included.
  // A long value therefore costs the end of the text: in "The file %s cannot be read. Nothing was
  // loaded." the words after the name would go first.
  return CutUtf8(result, kStoredTextBytes);
}
