#pragma once
// The start-up sequence of Tarvo, split into steps that tests drive one by one:
//
//   Startup s;
//   s.CreateModules();            // title, DM (starts the database service), splash, login
//   if (!s.ConnectOrConfigure())  // connection check; on failure the connection dialog, then end
//       return 0;
//   s.ApplyLocalSettings();       // Config_ini.ini, splash pictures, values for the login window
//   s.RunSplash();                // progress animation, then the login window
//   return app.exec();

#include <memory>

class TDM;
class TfrmLogin;
class TfrmSplash;

class Startup {
public:
    Startup();
    ~Startup(); // destroys the login window (and with it the main window), the splash and DM

    void CreateModules();
    // True when the connection is open. Otherwise shows the connection dialog modally, destroys the
    // data module and the windows, terminates the application and returns false.
    bool ConnectOrConfigure();
    void ApplyLocalSettings();
    // Shows the splash, runs its progress animation, then hides and destroys it and shows the login.
    void RunSplash();

    // All of the above followed by the message loop; returns the program's exit code.
    int Run();

    TDM* dataModule() const { return m_dm.get(); }
    TfrmSplash* splash() const { return m_splash.get(); }
    TfrmLogin* login() const { return m_login.get(); }

private:
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TfrmSplash> m_splash;
    std::unique_ptr<TfrmLogin> m_login;
};
