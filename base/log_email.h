// Mail through the external mail program (the flag logmailer), for log
// lines and for any component:
//
//   SendEmail("oncall@example.com", "disk full", body.c_str());
//
// With the flags logemaillevel and alsologtoemail, every log line of that
// severity and above is also mailed to those addresses. The subject and
// the addresses are quoted for the shell, so they cannot change the
// command. Thread-safe; the mail program runs once per mail.
#ifndef BASE_LOG_EMAIL_H_
#define BASE_LOG_EMAIL_H_

// Sends one mail; false when dest is empty or the mail program could not
// be run or did not end properly (the reason is logged).
bool SendEmail(const char* dest, const char* subject, const char* body);

// The same; without use_logging the reports go to stderr instead of the
// log, for the logging code itself.
bool SendEmailInternal(const char* dest, const char* subject, const char* body,
                       bool use_logging);

#endif  // BASE_LOG_EMAIL_H_
