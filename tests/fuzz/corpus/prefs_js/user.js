// user.js is applied over prefs.js at every start
user_pref("browser.ml.chat.provider", "https://claude.ai/new"); // the student's choice
user_pref("browser.ml.chat.sidebar", true);
